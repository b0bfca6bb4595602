/*
 * Unpacks DXT blocks into 32-bit pixels. The stream decoder walks the blocks, splits off the alpha
 * block where the variant has one, and passes the colour block to the block decoder. That one
 * builds a table of four colours from two stored ones, looks up 16 two-bit indices, and has the
 * alpha merged in last.
 */
#include "stage/platform/S3TCDecoder.h"

#include "stage/platform/BlockPixels.h"

namespace stage {

namespace {

// RGB 565 to a word with red in the lowest byte; red and blue are not low-bit filled.
uint32_t expand565(uint32_t c) {
    uint32_t r = ((c >> 11) & 0x1F) << 3;
    uint32_t g6 = (c >> 5) & 0x3F;
    // The top two bits are repeated at the bottom, so a full 63 becomes 252 | 3 = 255. A full red
    // or blue of 31 stops at 248.
    uint32_t g = (g6 << 2) | (g6 >> 4);
    uint32_t b = (c & 0x1F) << 3;
    return r | (g << 8) | (b << 16);
}

}  // namespace

void s3tc_decode_block(const uint8_t* encodeData, uint32_t* decodeBlock,
                       S3TCDecodeFlag decodeFlag, uint64_t alpha) {
    uint32_t c0 = detail::readLE16(encodeData);
    uint32_t c1 = detail::readLE16(encodeData + 2);
    uint32_t indices = detail::readLE32(encodeData + 4);

    // For DXT3 and DXT5 the alpha byte stays zero here, because the alpha block supplies it at the
    // end.
    uint32_t tableAlpha = decodeFlag == S3TCDecodeFlag::DXT1 ? 0xFF000000u : 0;
    uint32_t color[4];
    color[0] = expand565(c0);
    color[1] = expand565(c1);
    // In DXT1 the order of the two stored colours selects the mode: c0 > c1 gives four opaque
    // colours, otherwise three and a transparent one. The other variants have four in either
    // order.
    if (c0 > c1 || decodeFlag != S3TCDecodeFlag::DXT1) {
        // Red and blue travel together in one word, green on its own.
        uint32_t rb = (((color[0] & 0xFF00FF) * 2 + (color[1] & 0xFF00FF)) * 21 >> 6) & 0xFF00FF;
        uint32_t g = (((color[0] & 0xFF00) * 2 + (color[1] & 0xFF00)) * 21 >> 6) & 0xFF00;
        color[2] = rb | g | tableAlpha;
        rb = (((color[1] & 0xFF00FF) * 2 + (color[0] & 0xFF00FF)) * 21 >> 6) & 0xFF00FF;
        g = (((color[1] & 0xFF00) * 2 + (color[0] & 0xFF00)) * 21 >> 6) & 0xFF00;
        color[3] = rb | g | tableAlpha;
    } else {
        uint32_t rb = (((color[0] & 0xFF00FF) + (color[1] & 0xFF00FF)) >> 1) & 0xFF00FF;
        uint32_t g = (((color[0] & 0xFF00) + (color[1] & 0xFF00)) >> 1) & 0xFF00;
        color[2] = rb | g | tableAlpha;
        color[3] = 0;
    }
    color[0] |= tableAlpha;
    color[1] |= tableAlpha;

    // The first pixel has the lowest two bits; pixel 5 uses bits 10 and 11.
    for (int i = 0; i < 16; ++i)
        decodeBlock[i] = color[(indices >> (2 * i)) & 3];

    if (decodeFlag == S3TCDecodeFlag::DXT3)
        detail::addExplicitAlpha(decodeBlock, alpha);
    else if (decodeFlag == S3TCDecodeFlag::DXT5)
        detail::addInterpolatedAlpha(decodeBlock, alpha);
}

void s3tc_decode(const uint8_t* encodeData, uint8_t* decodeData, int pixelsWidth,
                 int pixelsHeight, S3TCDecodeFlag decodeFlag) {
    const bool hasAlphaBlock = decodeFlag != S3TCDecodeFlag::DXT1;
    detail::walkBlocks(encodeData, decodeData, pixelsWidth, pixelsHeight, hasAlphaBlock ? 16 : 8,
                       [&](const uint8_t* block, uint32_t* out) {
                           uint64_t alpha = hasAlphaBlock ? detail::readLE64(block) : 0;
                           s3tc_decode_block(hasAlphaBlock ? block + 8 : block, out, decodeFlag, alpha);
                       });
}

}  // namespace stage
