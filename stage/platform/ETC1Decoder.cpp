/*
 * Turns ETC1 texture data into plain pixels. etc1_decode_image walks the image in 4 x 4 blocks,
 * has etc1_decode_block unpack each 8-byte block into an RGB scratch block, and copies out the
 * pixels that lie inside the image. A block has two halves, each with its own base colour and
 * modifier row, and decode_subblock fills one half per call. The PKM functions look only at the
 * 16-byte header, while the decoders start reading blocks right at pIn, so a header has to be
 * skipped first.
 */
#include "stage/platform/ETC1Decoder.h"

#include <cstring>

namespace stage {

namespace {

// Each row holds a small and a large step. The pixel index adds the sign, so row 0 gives +2, +8,
// -2 and -8 for indices 0 to 3.
const int kModifierTable[8][2] = {{2, 8},   {5, 17},  {9, 29},  {13, 42},
                                  {18, 60}, {24, 80}, {33, 106}, {47, 183}};

uint16_t readBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

uint8_t clamp255(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }
uint8_t expand4(uint32_t v) { return uint8_t((v & 0xF) * 17); }
// Repeats the top bits at the bottom so that the range reaches 255: 31 gives 248 | 7 = 255, 16
// gives 128 | 4 = 132. The mask lets callers pass shifted words with higher bits still set.
uint8_t expand5(uint32_t v) {
    v &= 0x1F;
    return uint8_t((v << 3) | (v >> 2));
}
// A 3-bit two's-complement delta.
int delta3(uint32_t v) {
    v &= 7;
    return v >= 4 ? int(v) - 8 : int(v);
}

// Fills one half of a block. `low` holds the pixel indices (bit x*4+y for the low bit,
// 16 above it for the high bit); the half is 2 wide (flip clear) or 2 tall (flip set),
// starting at column or row `offset`.
void decode_subblock(uint8_t* pOut, int r, int g, int b, const int* table, uint32_t low,
                     bool flipped, int offset) {
    for (int i = 0; i < 8; ++i) {
        int x, y;
        if (flipped) {
            x = i & 3;
            y = offset + (i >> 2);
        } else {
            x = offset + (i >> 2);
            y = i & 3;
        }
        // Indices are stored column by column but pixels are written row by row: x = 1, y = 3
        // reads bit 7 and writes pixel 13.
        int k = y + x * 4;
        // Shifting by k + 15 puts bit k + 16 straight onto bit 1 of the index.
        int index = int(((low >> k) & 1) | ((low >> (k + 15)) & 2));
        int delta = table[index & 1];
        if (index & 2) delta = -delta;
        uint8_t* q = pOut + 3 * (x + 4 * y);
        q[0] = clamp255(r + delta);
        q[1] = clamp255(g + delta);
        q[2] = clamp255(b + delta);
    }
}

}  // namespace

int etc1_pkm_is_valid(const uint8_t* pHeader) {
    if (std::memcmp(pHeader, "PKM 10", 6) != 0) return 0;
    unsigned format = readBE16(pHeader + 6);
    unsigned encodedWidth = readBE16(pHeader + 8);
    unsigned encodedHeight = readBE16(pHeader + 10);
    unsigned width = readBE16(pHeader + 12);
    unsigned height = readBE16(pHeader + 14);
    // Each >= test must come before its subtraction, which would wrap in unsigned arithmetic.
    return format == 0 && encodedWidth >= width && encodedWidth - width < 4 &&
           encodedHeight >= height && encodedHeight - height < 4;
}

unsigned int etc1_pkm_get_width(const uint8_t* pHeader) { return readBE16(pHeader + 12); }
unsigned int etc1_pkm_get_height(const uint8_t* pHeader) { return readBE16(pHeader + 14); }

void etc1_decode_block(const uint8_t* pIn, uint8_t* pOut) {
    uint32_t high = (uint32_t(pIn[0]) << 24) | (uint32_t(pIn[1]) << 16) | (uint32_t(pIn[2]) << 8) | pIn[3];
    uint32_t low = (uint32_t(pIn[4]) << 24) | (uint32_t(pIn[5]) << 16) | (uint32_t(pIn[6]) << 8) | pIn[7];
    int r1, r2, g1, g2, b1, b2;
    if (high & 2) {
        uint32_t rBase = high >> 27, gBase = high >> 19, bBase = high >> 11;
        r1 = expand5(rBase);
        g1 = expand5(gBase);
        b1 = expand5(bBase);
        // A negative delta wraps as unsigned and the mask in expand5 undoes it: base 10 with delta
        // -3 gives 7.
        r2 = expand5((rBase & 0x1F) + uint32_t(delta3(high >> 24)));
        g2 = expand5((gBase & 0x1F) + uint32_t(delta3(high >> 16)));
        b2 = expand5((bBase & 0x1F) + uint32_t(delta3(high >> 8)));
    } else {
        r1 = expand4(high >> 28);
        r2 = expand4(high >> 24);
        g1 = expand4(high >> 20);
        g2 = expand4(high >> 16);
        b1 = expand4(high >> 12);
        b2 = expand4(high >> 8);
    }
    const int* table1 = kModifierTable[(high >> 5) & 7];
    const int* table2 = kModifierTable[(high >> 2) & 7];
    bool flipped = (high & 1) != 0;
    decode_subblock(pOut, r1, g1, b1, table1, low, flipped, 0);
    decode_subblock(pOut, r2, g2, b2, table2, low, flipped, 2);
}

int etc1_decode_image(const uint8_t* pIn, uint8_t* pOut, unsigned int width,
                      unsigned int height, unsigned int pixelSize, unsigned int stride) {
    if (pixelSize != 2 && pixelSize != 3) return -1;
    uint8_t block[4 * 4 * 3];
    unsigned encodedWidth = (width + 3) & ~3u;
    unsigned encodedHeight = (height + 3) & ~3u;
    for (unsigned by = 0; by < encodedHeight; by += 4) {
        // Edge blocks are cut to the image: height 5 is rounded up to 8, and the second block row
        // copies one pixel row.
        unsigned h = height - by < 4 ? height - by : 4;
        for (unsigned bx = 0; bx < encodedWidth; bx += 4) {
            unsigned w = width - bx < 4 ? width - bx : 4;
            etc1_decode_block(pIn, block);
            pIn += 8;
            for (unsigned y = 0; y < h; ++y) {
                const uint8_t* q = block + y * 4 * 3;
                uint8_t* p = pOut + size_t(pixelSize) * bx + size_t(stride) * (by + y);
                if (pixelSize == 3) {
                    std::memcpy(p, q, size_t(w) * 3);
                } else {
                    for (unsigned x = 0; x < w; ++x) {
                        uint32_t r = q[3 * x], g = q[3 * x + 1], b = q[3 * x + 2];
                        // Drops the low bits of each channel: pure red becomes 31 << 11 = 0xF800,
                        // stored as 00 F8.
                        uint32_t pixel = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
                        p[2 * x] = uint8_t(pixel);
                        p[2 * x + 1] = uint8_t(pixel >> 8);
                    }
                }
            }
        }
    }
    return 0;
}

}  // namespace stage
