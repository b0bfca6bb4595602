/*
 * Turns Base64 text into bytes, either in a caller's buffer or in a freshly allocated one. The
 * allocating function sizes its buffer for the worst case and leaves the work to the other, which
 * looks up each character in a table built on first use.
 */
#include "stage/foundation/Base64.h"

#include "stage/foundation/Log.h"

#include <cstdlib>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Six-bit value of each byte, or -1 for bytes outside the alphabet.
struct DecodeTable {
    signed char value[256];
    DecodeTable() {
        for (signed char& v : value) v = -1;
        for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    }
};

// Built on the first call and shared afterwards; C++ makes that initialization thread-safe.
const DecodeTable& decodeTable() {
    static const DecodeTable table;
    return table;
}

}  // namespace

extern "C" {

int _base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out,
                  unsigned int* outLength) {
    const DecodeTable& table = decodeTable();
    unsigned int written = 0;
    unsigned int bits = 0;
    int pending = 0;
    bool sawPad = false;

    for (unsigned int i = 0; i < inLength; ++i) {
        if (in[i] == '=') {
            sawPad = true;
            break;
        }
        int v = table.value[in[i]];
        // Skipped bytes do not count towards a group, so line breaks may fall anywhere.
        if (v < 0) continue;
        bits = (bits << 6) | static_cast<unsigned int>(v);
        // Four 6-bit values make 24 bits, or three bytes: "TWFu" gives 19, 22, 5, 46 and so "Man".
        if (++pending == 4) {
            out[written++] = static_cast<unsigned char>(bits >> 16);
            out[written++] = static_cast<unsigned char>(bits >> 8);
            out[written++] = static_cast<unsigned char>(bits);
            bits = 0;
            pending = 0;
        }
    }

    int errors = 0;
    if (sawPad) {
        // Two characters carry one byte, three carry two; a single one carries none.
        if (pending == 1) {
            errors = 1;
        } else if (pending == 2) {
            // Of 12 bits the low 4 are filler: "TQ==" gives 1232, and 1232 >> 4 is 77, "M".
            out[written++] = static_cast<unsigned char>(bits >> 4);
        } else if (pending == 3) {
            // Of 18 bits the low 2 are filler: "TWE=" yields "Ma".
            out[written++] = static_cast<unsigned char>(bits >> 10);
            out[written++] = static_cast<unsigned char>(bits >> 2);
        }
    }
    *outLength = written;
    return errors;
}

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    // inLength * 3 / 4 + 1, in integers so that long inputs cannot round it down.
    size_t capacity = static_cast<size_t>(inLength) / 4 * 3 + (inLength % 4) * 3 / 4 + 1;
    *out = static_cast<unsigned char*>(std::malloc(capacity));
    // The capacity is at least 1, so empty input still returns a buffer; a null *out is what tells
    // failure from an empty result.
    if (!*out) return 0;

    unsigned int outLength = 0;
    if (_base64Decode(in, inLength, *out, &outLength) != 0) {
        stage::log("Base64: error decoding");
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    return static_cast<int>(outLength);
}

}  // extern "C"
