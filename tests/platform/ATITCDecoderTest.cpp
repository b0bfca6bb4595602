/*
 * Feeds hand-built blocks to atitc_decode() and compares the resulting RGBA bytes exactly.
 * colorBlock() packs two end points and sixteen 2-bit indices into eight little-endian bytes, and
 * decode() runs the decoder and regroups its output into pixels. For the two alpha modes an 8-byte
 * alpha block goes in front of the colour block.
 */
#include "stage/platform/ATITCDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ImageTestSupport.h"

namespace stage {
namespace {

using test::Bytes;
using Pixel = std::array<uint8_t, 4>;

Bytes colorBlock(uint16_t c0, uint16_t c1, uint32_t indices) {
    Bytes b;
    test::putLE16(b, 0, c0);
    test::putLE16(b, 2, c1);
    test::putLE32(b, 4, indices);
    return b;
}

std::vector<Pixel> decode(const Bytes& blocks, int width, int height, ATITCDecodeFlag flag) {
    // The 0xCD fill makes a pixel that the decoder skipped show up as 205s instead of a plausible
    // black.
    std::vector<uint8_t> out(size_t(width) * height * 4, 0xCD);
    atitc_decode(blocks.data(), out.data(), width, height, flag);
    std::vector<Pixel> pixels(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = {out[i * 4], out[i * 4 + 1], out[i * 4 + 2], out[i * 4 + 3]};
    return pixels;
}

TEST(ATITCDecoder, ModeClearInterpolatesBetweenEndPointsInReversedChannelOrder) {
    // c0: 5:5:5 with its top field full; c1: 5:6:5 with its low field full. Top row uses
    // indices 0, 1, 2, 3.
    auto p = decode(colorBlock(0x7C00, 0x001F, 0xE4), 4, 4, ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(p[0], (Pixel{0, 0, 248, 255}));
    EXPECT_EQ(p[1], (Pixel{81, 0, 162, 255}));   // (2 c0 + c1) * 21 / 64
    EXPECT_EQ(p[2], (Pixel{162, 0, 81, 255}));   // (c0 + 2 c1) * 21 / 64
    EXPECT_EQ(p[3], (Pixel{248, 0, 0, 255}));
}

TEST(ATITCDecoder, GreenBytesOfBothEndPoints) {
    // c0 bits 4..9 all set: green (0x3F << 2) | 3; c1 green field full: 255.
    auto p = decode(colorBlock(0x03F0, 0x07E0, 0xC0), 4, 4, ATITCDecodeFlag::ATC_RGB);
    // Bit 4 of c0 counts twice: it is the top bit of the low field, giving 0x10 << 3 = 128, and
    // also the lowest bit of the green value.
    EXPECT_EQ(p[0], (Pixel{0x10 << 3 & 0xFF, 255, 0, 255}));
    EXPECT_EQ(p[3], (Pixel{0, 255, 0, 255}));
}

TEST(ATITCDecoder, ModeSetSubtractsAQuarterAndStartsWithBlack) {
    // The top bit of c0 selects this mode, so it adds nothing to the colour. c1 is 5:6:5 with its
    // top field full, which makes index 2 (c0) and index 3 (c1) come out equal.
    auto p = decode(colorBlock(0x8000 | 0x7C00, 0xF800, 0xE4), 4, 4, ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(p[0], (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(p[1], (Pixel{0, 0, 186, 255}));  // 248 - 248 / 4
    EXPECT_EQ(p[2], (Pixel{0, 0, 248, 255}));
    EXPECT_EQ(p[3], (Pixel{0, 0, 248, 255}));
}

TEST(ATITCDecoder, ExplicitAndInterpolatedAlpha) {
    // Alpha nibbles are read low one first: 0xF widens to 255, 0x8 to 8 * 17 = 136, and the rest
    // are 0.
    Bytes explicitBlock = {0x8F, 0, 0, 0, 0, 0, 0, 0};
    test::append(explicitBlock, colorBlock(0x7C00, 0x7C00, 0));
    auto p = decode(explicitBlock, 4, 4, ATITCDecodeFlag::ATC_EXPLICIT_ALPHA);
    EXPECT_EQ(p[0], (Pixel{0, 0, 248, 255}));
    EXPECT_EQ(p[1], (Pixel{0, 0, 248, 136}));
    EXPECT_EQ(p[2], (Pixel{0, 0, 248, 0}));

    uint64_t indices = 0;
    for (int i = 0; i < 16; ++i) indices |= uint64_t(7) << (3 * i);
    Bytes interpolated;
    // The low two bytes hold the alpha end points 255 and 0. Index 7 weighs them 1 to 6, so (255 +
    // 6 * 0) / 7 truncates to 36.
    test::putLE64(interpolated, 0, 255 | (indices << 16));
    test::append(interpolated, colorBlock(0x7C00, 0x7C00, 0));
    p = decode(interpolated, 4, 4, ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA);
    for (const Pixel& px : p) EXPECT_EQ(px, (Pixel{0, 0, 248, 36}));
}

TEST(ATITCDecoder, OddSizesAreCovered) {
    // 6 x 3: two blocks across, one down.
    Bytes blocks = colorBlock(0x7C00, 0x7C00, 0);
    // Only the first two columns of this block fall inside the image, and the fourth row of both
    // blocks is dropped.
    test::append(blocks, colorBlock(0x001F, 0x001F, 0xFFFFFFFFu));  // every pixel c1
    auto p = decode(blocks, 6, 3, ATITCDecodeFlag::ATC_RGB);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(p[size_t(y) * 6 + x], x < 4 ? (Pixel{0, 0, 248, 255}) : (Pixel{248, 0, 0, 255})) << x << "," << y;
}

}  // namespace
}  // namespace stage
