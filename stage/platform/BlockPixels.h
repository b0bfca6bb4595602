#pragma once

// Shared pieces of the 4 x 4 block decoders: little-endian reads, the two alpha block
// kinds and the image walk that places decoded blocks (clipping partial blocks).
#include <cstdint>
#include <cstring>

namespace stage::detail {

inline uint16_t readLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t readLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t readLE64(const uint8_t* p) {
    return uint64_t(readLE32(p)) | (uint64_t(readLE32(p + 4)) << 32);
}

// Adds 16 explicit 4-bit alphas (lowest nibble first) into the alpha bytes.
inline void addExplicitAlpha(uint32_t* pixels, uint64_t alpha) {
    for (int i = 0; i < 16; ++i)
        pixels[i] |= uint32_t(((alpha >> (4 * i)) & 0xF) * 17) << 24;
}

// Adds interpolated alphas: two end points and 16 three-bit indices.
inline void addInterpolatedAlpha(uint32_t* pixels, uint64_t alpha) {
    uint32_t a[8];
    a[0] = uint32_t(alpha & 0xFF);
    a[1] = uint32_t((alpha >> 8) & 0xFF);
    if (a[0] >= a[1]) {
        for (int i = 1; i <= 6; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
    } else {
        for (int i = 1; i <= 4; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    uint64_t indices = alpha >> 16;
    for (int i = 0; i < 16; ++i)
        pixels[i] |= a[(indices >> (3 * i)) & 7] << 24;
}

// Walks the blocks of a width x height image, rows of blocks from the top. `decodeBlock`
// turns the block at `src` into 16 words; only the pixels inside the image are stored.
template <typename DecodeBlock>
void walkBlocks(const uint8_t* src, uint8_t* dst, int width, int height, int blockBytes,
                DecodeBlock decodeBlock) {
    if (width <= 0 || height <= 0) return;
    uint32_t block[16];
    for (int by = 0; by < height; by += 4) {
        for (int bx = 0; bx < width; bx += 4) {
            decodeBlock(src, block);
            src += blockBytes;
            int w = width - bx < 4 ? width - bx : 4;
            int h = height - by < 4 ? height - by : 4;
            for (int y = 0; y < h; ++y) {
                uint8_t* row = dst + (size_t(by + y) * size_t(width) + size_t(bx)) * 4;
                for (int x = 0; x < w; ++x) {
                    uint32_t v = block[y * 4 + x];
                    row[x * 4 + 0] = uint8_t(v);
                    row[x * 4 + 1] = uint8_t(v >> 8);
                    row[x * 4 + 2] = uint8_t(v >> 16);
                    row[x * 4 + 3] = uint8_t(v >> 24);
                }
            }
        }
    }
}

}  // namespace stage::detail
