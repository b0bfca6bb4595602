#include "stage/platform/ATITCDecoder.h"

#include "stage/platform/BlockPixels.h"

namespace stage {

void atitc_decode_block(const uint8_t* encodeData, uint32_t* decodeBlock,
                        ATITCDecodeFlag decodeFlag, uint64_t alpha) {
    uint32_t c0 = detail::readLE16(encodeData);
    uint32_t c1 = detail::readLE16(encodeData + 2);
    uint32_t indices = detail::readLE32(encodeData + 4);
    bool modeBit = (c0 & 0x8000) != 0;

    // c0 is one mode bit and 5:5:5 colour, c1 is 5:6:5.
    uint32_t col0 = ((c0 & 0x1F) << 3) | ((((c0 >> 4) & 0x3F) << 2 | ((c0 >> 8) & 0x3)) << 8) |
                    (((c0 >> 10) & 0x1F) << 19);
    uint32_t g1 = (c1 >> 5) & 0x3F;
    uint32_t col1 = ((c1 & 0x1F) << 3) | (((g1 << 2) | (g1 >> 4)) << 8) | (((c1 >> 11) & 0x1F) << 19);

    uint32_t tableAlpha = decodeFlag == ATITCDecodeFlag::ATC_RGB ? 0xFF000000u : 0;
    uint32_t color[4];
    if (!modeBit) {
        color[0] = col0 | tableAlpha;
        uint32_t rb = (((col0 & 0xFF00FF) * 2 + (col1 & 0xFF00FF)) * 21 >> 6) & 0xFF00FF;
        uint32_t g = (((col0 & 0xFF00) * 2 + (col1 & 0xFF00)) * 21 >> 6) & 0xFF00;
        color[1] = rb | g | tableAlpha;
        rb = (((col1 & 0xFF00FF) * 2 + (col0 & 0xFF00FF)) * 21 >> 6) & 0xFF00FF;
        g = (((col1 & 0xFF00) * 2 + (col0 & 0xFF00)) * 21 >> 6) & 0xFF00;
        color[2] = rb | g | tableAlpha;
        color[3] = col1 | tableAlpha;
    } else {
        // c0 - c1 / 4 per channel, without clamping.
        uint32_t quarter = (col1 >> 2) & 0x3F3F3F;
        uint32_t rb = ((col0 & 0xFF00FF) - (quarter & 0x3F003F)) & 0xFF00FE;
        uint32_t g = ((col0 & 0xFF00) - (quarter & 0x3F00)) & 0xFF00;
        color[0] = 0;
        color[1] = rb | g | tableAlpha;
        color[2] = col0 | tableAlpha;
        color[3] = col1 | tableAlpha;
    }

    for (int i = 0; i < 16; ++i)
        decodeBlock[i] = color[(indices >> (2 * i)) & 3];

    if (decodeFlag == ATITCDecodeFlag::ATC_EXPLICIT_ALPHA)
        detail::addExplicitAlpha(decodeBlock, alpha);
    else if (decodeFlag == ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA)
        detail::addInterpolatedAlpha(decodeBlock, alpha);
}

void atitc_decode(const uint8_t* encodeData, uint8_t* decodeData, int pixelsWidth,
                  int pixelsHeight, ATITCDecodeFlag decodeFlag) {
    const bool hasAlphaBlock = decodeFlag != ATITCDecodeFlag::ATC_RGB;
    detail::walkBlocks(encodeData, decodeData, pixelsWidth, pixelsHeight, hasAlphaBlock ? 16 : 8,
                       [&](const uint8_t* block, uint32_t* out) {
                           uint64_t alpha = hasAlphaBlock ? detail::readLE64(block) : 0;
                           atitc_decode_block(hasAlphaBlock ? block + 8 : block, out, decodeFlag, alpha);
                       });
}

}  // namespace stage
