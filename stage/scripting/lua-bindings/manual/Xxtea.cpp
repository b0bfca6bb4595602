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

unsigned char* do_xxtea_decrypt(const unsigned char* data, size_t length, const unsigned char* key16,
                                size_t* resultLength) {
    size_t n = 0, keyWords = 0;
    uint32_t* v = xxtea_to_long_array(data, length, false, &n);
    if (!v) return nullptr;
    uint32_t* k = xxtea_to_long_array(key16, 16, false, &keyWords);
    if (!k) {
        std::free(v);
        return nullptr;
    }
    xxtea_decipher_words(v, n, k);
    unsigned char* result = xxtea_to_byte_array(v, n, true, resultLength);
    std::free(v);
    std::free(k);
    return result;
}

}  // namespace

unsigned char* xxtea_decrypt(unsigned char* data, unsigned int dataLength, unsigned char* key,
                             unsigned int keyLength, unsigned int* resultLength) {
    if (resultLength) *resultLength = 0;
    if (!data || !resultLength) return nullptr;
    unsigned char key16[16] = {0};
    if (key) std::memcpy(key16, key, keyLength < 16 ? keyLength : 16);
    size_t length = 0;
    unsigned char* result = do_xxtea_decrypt(data, dataLength, key16, &length);
    if (result) *resultLength = static_cast<unsigned int>(length);
    return result;
}
