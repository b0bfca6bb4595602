/*
 * Decodes small hand-made DXT1, DXT3 and DXT5 blocks and compares the RGBA bytes with exact
 * values. A colour block is packed first, an eight-byte alpha block goes in front of it for DXT3
 * and DXT5, and the decoded 4 x 4 result is regrouped into pixels. The last two tests call the
 * decoder directly, since their images are not 4 x 4.
 */
#include "stage/platform/S3TCDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ImageTestSupport.h"

namespace stage {
namespace {

using test::Bytes;

using Pixel = std::array<uint8_t, 4>;

// Packs two little-endian 565 end points and sixteen 2-bit indices, with pixel 0 in the lowest
// bits. So 0xFFFF0000 gives pixels 0..7 index 0 and pixels 8..15 index 3.
Bytes colorBlock(uint16_t c0, uint16_t c1, uint32_t indices) {
    Bytes b;
    test::putLE16(b, 0, c0);
    test::putLE16(b, 2, c1);
    test::putLE32(b, 4, indices);
    return b;
}

std::vector<Pixel> decodeBlock(const Bytes& block, S3TCDecodeFlag flag) {
    // The 0xCD fill makes a pixel the decoder skipped differ from the expected colours.
    std::vector<uint8_t> out(16 * 4, 0xCD);
    s3tc_decode(block.data(), out.data(), 4, 4, flag);
    std::vector<Pixel> pixels(16);
    for (int i = 0; i < 16; ++i)
        pixels[i] = {out[i * 4], out[i * 4 + 1], out[i * 4 + 2], out[i * 4 + 3]};
    return pixels;
}

TEST(S3TCDecoder, Dxt1EqualEndPointsUseThreeColourMode) {
    // Pure red 565 (0xF800) decodes to 248, not 255; index 3 is transparent black.
    auto pixels = decodeBlock(colorBlock(0xF800, 0xF800, 0xFFFF0000u), S3TCDecodeFlag::DXT1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pixels[i], (Pixel{248, 0, 0, 255})) << i;
    for (int i = 8; i < 16; ++i) EXPECT_EQ(pixels[i], (Pixel{0, 0, 0, 0})) << i;
}

TEST(S3TCDecoder, Dxt1FourColourModeInterpolatesWithTruncation) {
    // Pixels 0..3 of the top row use indices 0, 1, 2, 3.
    auto pixels = decodeBlock(colorBlock(0xFFFF, 0x0000, 0xE4), S3TCDecodeFlag::DXT1);
    EXPECT_EQ(pixels[0], (Pixel{248, 255, 248, 255}));
    EXPECT_EQ(pixels[1], (Pixel{0, 0, 0, 255}));
    // For red, 2 * 248 * 21 / 64 is 162.75 and must give 162, so a decoder that rounds fails here.
    EXPECT_EQ(pixels[2], (Pixel{162, 167, 162, 255}));  // (2 c0 + c1) * 21 / 64
    EXPECT_EQ(pixels[3], (Pixel{81, 83, 81, 255}));     // (c0 + 2 c1) * 21 / 64
    EXPECT_EQ(pixels[4], pixels[0]);
}

TEST(S3TCDecoder, Dxt3ExplicitAlphaNibbles) {
    // The low nibble of a byte belongs to the earlier pixel. Four bits widen by a factor of 17:
    // 0x8 becomes 136 and 0xF becomes 255.
    Bytes block = {0x8F, 0, 0, 0, 0, 0, 0, 0xF0};  // pixel 0: 0xF, pixel 1: 0x8, pixel 15: 0xF
    test::append(block, colorBlock(0xF800, 0x0000, 0));
    auto pixels = decodeBlock(block, S3TCDecodeFlag::DXT3);
    EXPECT_EQ(pixels[0], (Pixel{248, 0, 0, 255}));
    EXPECT_EQ(pixels[1], (Pixel{248, 0, 0, 136}));
    EXPECT_EQ(pixels[2], (Pixel{248, 0, 0, 0}));
    EXPECT_EQ(pixels[15], (Pixel{248, 0, 0, 255}));
}

TEST(S3TCDecoder, Dxt5InterpolatedAlpha) {
    struct Case {
        uint8_t a0, a1;
        uint8_t index;
        uint8_t alpha;
    };
    // The order of the end points picks the mode: a0 > a1 interpolates in sevenths, otherwise in
    // fifths, with indices 6 and 7 fixed at 0 and 255.
    const Case cases[] = {
        {255, 0, 7, 36},   // (255 + 0 * 6) / 7
        {255, 0, 1, 0},    // a1
        {255, 0, 0, 255},  // a0
        {255, 0, 2, 218},  // (6 * 255) / 7
        {0, 255, 2, 51},   // five-value mode: (4 * 0 + 255) / 5
        {0, 255, 6, 0},
        {0, 255, 7, 255},
    };
    for (const Case& c : cases) {
        uint64_t indices = 0;
        // Repeats one 3-bit index for the sixteen pixels, filling the 48 bits that sit above the
        // two end points.
        for (int i = 0; i < 16; ++i) indices |= uint64_t(c.index) << (3 * i);
        Bytes block;
        test::putLE64(block, 0, uint64_t(c.a0) | (uint64_t(c.a1) << 8) | (indices << 16));
        test::append(block, colorBlock(0x07E0, 0x0000, 0));
        auto pixels = decodeBlock(block, S3TCDecodeFlag::DXT5);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(pixels[i], (Pixel{0, 255, 0, c.alpha})) << int(c.a0) << "/" << int(c.a1) << " index " << int(c.index);
    }
}

TEST(S3TCDecoder, PartialBlocksAtTheEdgesAreClippedAndRowsAdvanceByFour) {
    // 5 x 6 pixels: 2 x 2 blocks, each one solid colour.
    const uint16_t colors[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    Bytes blocks;
    for (uint16_t c : colors) test::append(blocks, colorBlock(c, c, 0));
    // Eight spare bytes after the image reveal a write past its end.
    std::vector<uint8_t> out(5 * 6 * 4 + 8, 0xCD);
    s3tc_decode(blocks.data(), out.data(), 5, 6, S3TCDecodeFlag::DXT1);
    const Pixel expected[4] = {{248, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 248, 255}, {248, 255, 248, 255}};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* p = &out[(y * 5 + x) * 4];
            // Picks the block that covers the pixel: (4, 5) gives 1 * 2 + 1 = 3, the white one.
            EXPECT_EQ((Pixel{p[0], p[1], p[2], p[3]}), expected[(y / 4) * 2 + x / 4]) << x << "," << y;
        }
    // Nothing is written past the image.
    for (size_t i = 5 * 6 * 4; i < out.size(); ++i) EXPECT_EQ(out[i], 0xCD);
}

TEST(S3TCDecoder, TwoByTwoLevelDecodesItsCorner) {
    std::vector<uint8_t> out(2 * 2 * 4, 0);
    Bytes block = colorBlock(0x07E0, 0x07E0, 0);
    s3tc_decode(block.data(), out.data(), 2, 2, S3TCDecodeFlag::DXT1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ((Pixel{out[i * 4], out[i * 4 + 1], out[i * 4 + 2], out[i * 4 + 3]}), (Pixel{0, 255, 0, 255}));
}

}  // namespace
}  // namespace stage
