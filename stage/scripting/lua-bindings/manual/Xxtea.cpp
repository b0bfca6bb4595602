#include "stage/scripting/lua-bindings/manual/Xxtea.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const uint32_t kDelta = 0x9E3779B9u;

// Words of the byte array, little-endian, the last partial word padded with zero bytes.
// With includeLength the byte count is appended as one more word. Null on no memory.
uint32_t* xxtea_to_long_array(const unsigned char* bytes, size_t length, bool includeLength, size_t* wordCount) {
    size_t n = (length + 3) / 4;
    size_t total = includeLength ? n + 1 : n;
    uint32_t* words = static_cast<uint32_t*>(std::calloc(total ? total : 1, sizeof(uint32_t)));
    if (!words) return nullptr;
    for (size_t i = 0; i < length; ++i) words[i >> 2] |= static_cast<uint32_t>(bytes[i]) << ((i & 3) * 8);
    if (includeLength) words[n] = static_cast<uint32_t>(length);
    *wordCount = total;
    return words;
}

// The bytes of the word array, little-endian. With includeLength the last word holds the
// byte count, which must fit the array (4n - 7 <= L <= 4n - 4); else null. The result
// has a zero byte after its *length bytes.
unsigned char* xxtea_to_byte_array(const uint32_t* words, size_t wordCount, bool includeLength, size_t* length) {
    size_t byteCount = wordCount * 4;
    if (includeLength) {
        if (wordCount < 2) return nullptr;
        size_t stored = words[wordCount - 1];
        size_t max = byteCount - 4;
        if (stored + 7 < byteCount || stored > max) return nullptr;
        byteCount = stored;
    }
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(byteCount + 1));
    if (!bytes) return nullptr;
    for (size_t i = 0; i < byteCount; ++i) bytes[i] = static_cast<unsigned char>(words[i >> 2] >> ((i & 3) * 8));
    bytes[byteCount] = 0;
    *length = byteCount;
    return bytes;
}

void xxtea_encipher_words(uint32_t* v, size_t n, const uint32_t* k) {
    if (n < 2) return;
    uint32_t rounds = 6 + 52 / static_cast<uint32_t>(n);
    uint32_t sum = 0, z = v[n - 1], y;
    while (rounds-- > 0) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        for (size_t p = 0; p < n; ++p) {
            y = v[(p + 1) % n];
            z = v[p] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
        }
    }
}

void xxtea_decipher_words(uint32_t* v, size_t n, const uint32_t* k) {
    if (n < 2) return;
    uint32_t rounds = 6 + 52 / static_cast<uint32_t>(n);
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0], z;
    while (rounds-- > 0) {
        uint32_t e = (sum >> 2) & 3;
        size_t p;
        for (p = n - 1; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
        }
        z = v[n - 1];
        y = v[0] -= (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
        sum -= kDelta;
    }
}

// The key as four words: zero-padded or cut to 16 bytes.
void xxtea_key_words(const unsigned char* key, unsigned int keyLength, uint32_t k[4]) {
    unsigned char key16[16] = {0};
    if (key) std::memcpy(key16, key, keyLength < 16 ? keyLength : 16);
    k[0] = k[1] = k[2] = k[3] = 0;
    for (size_t i = 0; i < 16; ++i) k[i >> 2] |= static_cast<uint32_t>(key16[i]) << ((i & 3) * 8);
}

// The whole-file pass both ways: enciphering appends the length word to the text's words,
// deciphering checks and drops it. resultLength is set only on success.
unsigned char* xxtea_pass(const unsigned char* data, size_t length, const unsigned char* key,
                          unsigned int keyLength, bool encipher, unsigned int* resultLength) {
    uint32_t k[4];
    xxtea_key_words(key, keyLength, k);
    size_t n = 0;
    uint32_t* v = xxtea_to_long_array(data, length, encipher, &n);
    if (!v) return nullptr;
    if (encipher)
        xxtea_encipher_words(v, n, k);
    else
        xxtea_decipher_words(v, n, k);
    size_t resultSize = 0;
    unsigned char* result = xxtea_to_byte_array(v, n, !encipher, &resultSize);
    std::free(v);
    if (result) *resultLength = static_cast<unsigned int>(resultSize);
    return result;
}

}  // namespace

unsigned char* xxtea_decrypt(unsigned char* data, unsigned int dataLength, unsigned char* key,
                             unsigned int keyLength, unsigned int* resultLength) {
    if (resultLength) *resultLength = 0;
    if (!data || !resultLength) return nullptr;
    return xxtea_pass(data, dataLength, key, keyLength, false, resultLength);
}

unsigned char* xxtea_encrypt(const unsigned char* data, unsigned int dataLength, const unsigned char* key,
                             unsigned int keyLength, unsigned int* resultLength) {
    if (resultLength) *resultLength = 0;
    if (!data || dataLength == 0 || !resultLength) return nullptr;
    return xxtea_pass(data, dataLength, key, keyLength, true, resultLength);
}

bool xxtea_encipher_in_place(unsigned char* data, unsigned int dataLength, const unsigned char* key,
                             unsigned int keyLength) {
    if (!data || dataLength < 8 || dataLength % 4 != 0) return false;
    uint32_t k[4];
    xxtea_key_words(key, keyLength, k);
    size_t n = 0;
    uint32_t* v = xxtea_to_long_array(data, dataLength, false, &n);
    if (!v) return false;
    xxtea_encipher_words(v, n, k);
    for (size_t i = 0; i < dataLength; ++i) data[i] = static_cast<unsigned char>(v[i >> 2] >> ((i & 3) * 8));
    std::free(v);
    return true;
}
