/*
 * Computes an MD5 digest over data that may arrive in pieces of any size. Md5Initialise must come
 * first, then any number of Md5Update calls, then Md5Finalise once. The context carries the state
 * words, the total length and up to 63 waiting bytes between calls; the low six bits of the length
 * say how many bytes wait. Both later steps hand full 64-byte blocks to TransformFunction, which
 * alone mixes data into the state.
 */
#include "classes/utils/src/md5.h"

#include <cstring>

namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined; the shift table holds 4 to 23.
uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Per-step shift amounts and sine-derived constants.
const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

void Md5Initialise(Md5Context* context) {
    context->length = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

const void* TransformFunction(Md5Context* context, const void* blocks, uint64_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(blocks);
    uint32_t a = context->state[0], b = context->state[1], c = context->state[2], d = context->state[3];
    // Bytes after the last full block are not read, so the caller must keep them; a size below 64
    // returns the address it was given.
    for (; size >= 64; size -= 64, p += 64) {
        uint32_t m[16];
        for (int i = 0; i < 16; ++i)  // words are little-endian whatever the machine
            m[i] = uint32_t(p[i * 4]) | uint32_t(p[i * 4 + 1]) << 8 | uint32_t(p[i * 4 + 2]) << 16 |
                   uint32_t(p[i * 4 + 3]) << 24;
        // The state before the block is added back after the 64 steps, which chains each block to
        // those before it.
        const uint32_t sa = a, sb = b, sc = c, sd = d;
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (b & d) | (c & ~d);
                // The mask is a modulo by 16, so each group of 16 steps reads every word once, in
                // its own order: i = 16 gives 81 & 15 = 1, and i = 17 gives 6.
                g = (5 * i + 1) & 15;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) & 15;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) & 15;
            }
            const uint32_t next = b + rotl(a + f + kSine[i] + m[g], kShift[i]);
            a = d;
            d = c;
            c = b;
            b = next;
        }
        a += sa;
        b += sb;
        c += sc;
        d += sd;
    }
    context->state[0] = a;
    context->state[1] = b;
    context->state[2] = c;
    context->state[3] = d;
    return p;
}

void Md5Update(Md5Context* context, const void* data, unsigned int len) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Read before the length grows, because the old length gives the fill of the buffer.
    unsigned int used = static_cast<unsigned int>(context->length & 63);
    context->length += len;
    if (used) {
        const unsigned int room = 64 - used;
        if (len < room) {
            std::memcpy(context->buffer + used, p, len);
            return;
        }
        std::memcpy(context->buffer + used, p, room);
        TransformFunction(context, context->buffer, 64);
        p += room;
        len -= room;
    }
    // Full blocks are transformed straight from the input without copying. With 60 bytes waiting
    // and 100 new ones, 4 complete the buffer, 64 go through here and 32 are kept.
    if (len >= 64) {
        const unsigned int whole = len & ~63u;
        p = static_cast<const uint8_t*>(TransformFunction(context, p, whole));
        len -= whole;
    }
    if (len) std::memcpy(context->buffer, p, len);
}

// The context still holds the padded message's state afterwards, so it needs Md5Initialise before
// another message.
void Md5Finalise(Md5Context* context, uint8_t digest[16]) {
    const uint64_t bits = context->length * 8;
    unsigned int used = static_cast<unsigned int>(context->length & 63);
    context->buffer[used++] = 0x80;
    // The last 8 bytes of the final block hold the length. A 55-byte message fills 56 with its
    // marker and fits; a 56-byte one reaches 57 and needs a second block.
    if (used > 56) {
        std::memset(context->buffer + used, 0, 64 - used);
        TransformFunction(context, context->buffer, 64);
        used = 0;
    }
    std::memset(context->buffer + used, 0, 56 - used);
    // The length is stored in bits, lowest byte first, and was taken before padding, which it must
    // not count.
    for (int i = 0; i < 8; ++i) context->buffer[56 + i] = static_cast<uint8_t>(bits >> (8 * i));
    TransformFunction(context, context->buffer, 64);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[i * 4 + j] = static_cast<uint8_t>(context->state[i] >> (8 * j));
}
