#include "stage/foundation/ZipUtils.h"

#include "stage/foundation/Log.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace stage {

namespace {

constexpr ssize_t kDefaultHint = 256 * 1024;
// Smallest buffer the inflater starts with, whatever the hint says.
constexpr ssize_t kMinimumHint = 1024;
// Results are handed around as int in many places.
constexpr ssize_t kMaxInflatedLength = INT_MAX;
// Deflate cannot expand one input byte into more than 1,032 output bytes (a 258-byte match
// coded in two bits); the slack covers block and stream headers.
constexpr ssize_t kMaxExpansion = 1032;
constexpr ssize_t kExpansionSlack = 1024;

constexpr ssize_t kSCZHeaderSize = 16;
constexpr unsigned char kSCZPlain[4] = {0x43, 0x43, 0x5A, 0x21};
constexpr unsigned char kSCZEnciphered[4] = {0x43, 0x43, 0x5A, 0x70};
constexpr unsigned kSCZMaxPlainVersion = 2;

// The most output a zlib or gzip stream of inLength bytes can produce, capped.
ssize_t inflatedLimit(ssize_t inLength) {
    if (inLength > (kMaxInflatedLength - kExpansionSlack) / kMaxExpansion) return kMaxInflatedLength;
    return inLength * kMaxExpansion + kExpansionSlack;
}

bool hasSignature(const unsigned char* buffer, const unsigned char (&sig)[4]) {
    return buffer[0] == sig[0] && buffer[1] == sig[1] && buffer[2] == sig[2] && buffer[3] == sig[3];
}

unsigned readU16(const unsigned char* p) { return (unsigned(p[0]) << 8) | p[1]; }

uint32_t readU32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

int ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength,
                                    unsigned char** out, ssize_t* outLength,
                                    ssize_t outLengthHint) {
    return inflateCapped(in, inLength, out, outLength, outLengthHint, kMaxInflatedLength);
}

int ZipUtils::inflateCapped(const unsigned char* in, ssize_t inLength, unsigned char** out,
                            ssize_t* outLength, ssize_t outLengthHint, ssize_t maxLength) {
    *out = nullptr;
    *outLength = 0;
    if (!in || inLength <= 0 || static_cast<uint64_t>(inLength) > UINT_MAX) {
        log("ZipUtils: nothing to inflate (%zd bytes)", inLength);
        return Z_DATA_ERROR;
    }

    const ssize_t limit = std::max<ssize_t>(std::min(inflatedLimit(inLength), maxLength), 1);
    ssize_t bufferSize = std::min(std::max(outLengthHint, kMinimumHint), limit);
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bufferSize)));
    if (!buffer) {
        log("ZipUtils: out of memory while inflating");
        return Z_MEM_ERROR;
    }

    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(bufferSize);

    // 15 window bits plus 32: the zlib or gzip header is recognised by itself.
    int err = inflateInit2(&stream, 15 + 32);
    if (err != Z_OK) {
        log("ZipUtils: cannot start inflating (%d)", err);
        std::free(buffer);
        return err;
    }

    for (;;) {
        err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) break;

        const char* problem = nullptr;
        if (err == Z_NEED_DICT || err == Z_DATA_ERROR) {
            err = Z_DATA_ERROR;
            problem = "invalid data";
        } else if (err == Z_MEM_ERROR) {
            problem = "out of memory";
        } else if (err != Z_OK && err != Z_BUF_ERROR) {
            problem = "stream error";
        } else if (stream.avail_out != 0) {
            // inflate stopped with room to spare: the input ran out before the stream's end.
            err = Z_DATA_ERROR;
            problem = "data is truncated";
        } else if (bufferSize >= limit) {
            err = Z_BUF_ERROR;
            problem = "output passes its limit";
        }
        if (problem) {
            log("ZipUtils: inflate failed: %s (%d)", problem, err);
            inflateEnd(&stream);
            std::free(buffer);
            return err;
        }

        // Out of room: double the buffer and go on writing at the old end.
        const ssize_t newSize = std::min(bufferSize * 2, limit);
        auto* grown = static_cast<unsigned char*>(std::realloc(buffer, static_cast<size_t>(newSize)));
        if (!grown) {
            log("ZipUtils: out of memory while inflating");
            inflateEnd(&stream);
            std::free(buffer);
            return Z_MEM_ERROR;
        }
        buffer = grown;
        stream.next_out = buffer + bufferSize;
        stream.avail_out = static_cast<uInt>(newSize - bufferSize);
        bufferSize = newSize;
    }

    *outLength = bufferSize - static_cast<ssize_t>(stream.avail_out);
    *out = buffer;
    inflateEnd(&stream);
    return Z_OK;
}

ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength,
                                        unsigned char** out, ssize_t outLengthHint) {
    ssize_t outLength = 0;
    int err = inflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint);
    // An empty result is handed back as no buffer, so callers that test the length leak nothing.
    if (err != Z_OK || outLength == 0) {
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    return outLength;
}

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultHint);
}

ssize_t ZipUtils::inflateMemoryWithLimit(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t maxLength, ssize_t outLengthHint) {
    ssize_t outLength = 0;
    const int err = inflateCapped(in, inLength, out, &outLength, outLengthHint, maxLength);
    if (err != Z_OK || outLength == 0) {
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    return outLength;
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t len) {
    return buffer && len >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isSCZBuffer(const unsigned char* buffer, ssize_t len) {
    return buffer && len >= kSCZHeaderSize &&
           (hasSignature(buffer, kSCZPlain) || hasSignature(buffer, kSCZEnciphered));
}

int ZipUtils::inflateSCZBuffer(const unsigned char* buffer, ssize_t len, unsigned char** out) {
    *out = nullptr;
    if (!buffer || len < kSCZHeaderSize) {
        log("ZipUtils: SCZ buffer too short (%zd bytes)", len);
        return -1;
    }

    const unsigned type = readU16(buffer + 4);
    const unsigned version = readU16(buffer + 6);
    if (hasSignature(buffer, kSCZPlain)) {
        if (type != 0) {
            log("ZipUtils: SCZ compression type %u not supported", type);
            return -1;
        }
        if (version > kSCZMaxPlainVersion) {
            log("ZipUtils: SCZ version %u not supported", version);
            return -1;
        }
    } else if (hasSignature(buffer, kSCZEnciphered)) {
        if (type != 0 || version != 0) {
            log("ZipUtils: SCZ enciphered type %u version %u not supported", type, version);
            return -1;
        }
        // No key is ever set in this engine, so the payload cannot be deciphered.
        log("ZipUtils: enciphered SCZ data not supported");
        return -1;
    } else {
        log("ZipUtils: not an SCZ buffer");
        return -1;
    }

    const uint32_t claimed = readU32(buffer + 12);
    const unsigned char* payload = buffer + kSCZHeaderSize;
    const ssize_t payloadLength = len - kSCZHeaderSize;
    // A header claiming more than the payload could possibly inflate to is corrupt.
    if (static_cast<ssize_t>(claimed) > inflatedLimit(payloadLength)) {
        log("ZipUtils: SCZ length %u is impossible for %zd bytes of data", claimed, payloadLength);
        return -1;
    }

    auto* unpacked = static_cast<unsigned char*>(std::malloc(std::max<size_t>(claimed, 1)));
    if (!unpacked) {
        log("ZipUtils: out of memory for %u bytes of SCZ data", claimed);
        return -1;
    }
    uLongf unpackedLength = claimed;
    int err = uncompress(unpacked, &unpackedLength, payload, static_cast<uLong>(payloadLength));
    if (err != Z_OK) {
        log("ZipUtils: failed to uncompress SCZ data (%d)", err);
        std::free(unpacked);
        return -1;
    }
    // The stream may end short of the header's length: the real length is what counts.
    if (unpackedLength == 0) {
        std::free(unpacked);
        return 0;
    }
    *out = unpacked;
    return static_cast<int>(unpackedLength);
}

}  // namespace stage
