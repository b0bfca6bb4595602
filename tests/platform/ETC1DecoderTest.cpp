/*
 * Decodes hand-assembled ETC1 blocks and checks exact pixel values, first block by block, then as
 * whole images, and finally checks PKM header parsing. block() turns the two 32-bit halves of a
 * block into bytes, so tests can write fields as bit positions, and at() reads the 4 x 4 RGB
 * result. Most blocks use code word 0 and index 0, which adds 2 to every channel before clamping.
 */
#include "stage/platform/ETC1Decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ImageTestSupport.h"

namespace stage {
namespace {

using test::Bytes;
using RGB = std::array<uint8_t, 3>;

Bytes block(uint32_t high, uint32_t low) {
    Bytes b(8);
    for (int i = 0; i < 4; ++i) {
        // Both halves are stored most significant byte first, whatever the byte order of the host.
        b[i] = uint8_t(high >> (24 - 8 * i));
        b[4 + i] = uint8_t(low >> (24 - 8 * i));
    }
    return b;
}

RGB at(const uint8_t* pixels, int x, int y) {
    const uint8_t* p = pixels + 3 * (x + 4 * y);
    return {p[0], p[1], p[2]};
}

TEST(ETC1Decoder, IndividualModeSplitsLeftAndRight) {
    // R1 = 15, G2 = 15, both code words 0 ({2, 8}), every pixel index 0 (+2).
    uint8_t out[48];
    // The 4-bit channels widen by 17: 15 becomes 255 and stays there after +2 is clamped, while 0
    // becomes 2.
    etc1_decode_block(block(0xF00F0000u, 0).data(), out);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(at(out, x, y), x < 2 ? (RGB{255, 2, 2}) : (RGB{2, 255, 2})) << x << "," << y;
}

TEST(ETC1Decoder, FlipBitSplitsTopAndBottom) {
    uint8_t out[48];
    // Same colours as above with only the lowest bit of the high word set, which turns the split
    // from columns to rows.
    etc1_decode_block(block(0xF00F0001u, 0).data(), out);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(at(out, x, y), y < 2 ? (RGB{255, 2, 2}) : (RGB{2, 255, 2})) << x << "," << y;
}

TEST(ETC1Decoder, DifferentialModeWithNegativeDeltaAndModifiers) {
    // Base red 16, delta -1; blue 31; code word 1 = 7 ({47, 183}), code word 2 = 0.
    uint32_t high = (16u << 27) | (7u << 24) | (31u << 11) | (7u << 5) | 2u;
    // Pixel (0, 0) has index 3 (-183); pixel (0, 1) index 1 (+183); the rest index 0.
    uint32_t low = 0x00010001u | (1u << 1);
    uint8_t out[48];
    etc1_decode_block(block(high, low).data(), out);
    EXPECT_EQ(at(out, 0, 0), (RGB{0, 0, 72}));       // 132 - 183, 0 - 183, 255 - 183
    EXPECT_EQ(at(out, 0, 1), (RGB{255, 183, 255}));  // clamped
    EXPECT_EQ(at(out, 1, 0), (RGB{179, 47, 255}));   // +47
    EXPECT_EQ(at(out, 2, 0), (RGB{125, 2, 255}));    // second half: red 15 -> 123, +2
}

TEST(ETC1Decoder, ImageClipsToItsSizeAndHonoursStride) {
    // 6 x 5 pixels: 2 x 2 blocks of four different solid colours.
    const uint32_t highs[4] = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0xFFFFFF00u};
    Bytes blocks;
    for (uint32_t h : highs) test::append(blocks, block(h, 0));
    const unsigned stride = 6 * 3 + 2;
    // Room for exactly five rows, so rows 5 to 7 of the lower blocks must be clipped.
    std::vector<uint8_t> out(stride * 5, 0xCD);
    ASSERT_EQ(etc1_decode_image(blocks.data(), out.data(), 6, 5, 3, stride), 0);
    const RGB colors[4] = {{255, 2, 2}, {2, 255, 2}, {2, 2, 255}, {255, 255, 255}};
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const uint8_t* p = &out[y * stride + x * 3];
            // Blocks run left to right, then down: pixel (5, 4) gives 1 * 2 + 1 = 3, the white
            // block.
            EXPECT_EQ((RGB{p[0], p[1], p[2]}), colors[(y / 4) * 2 + x / 4]) << x << "," << y;
        }
        EXPECT_EQ(out[y * stride + 18], 0xCD);  // the stride padding stays untouched
    }
}

TEST(ETC1Decoder, PixelSizeTwoPacksRgb565LowByteFirst) {
    Bytes b = block(0xF00F0000u, 0);
    std::vector<uint8_t> out(4 * 4 * 2);
    ASSERT_EQ(etc1_decode_image(b.data(), out.data(), 4, 4, 2, 8), 0);
    // Works out to 0xF800, as a value of 2 is lost in both shifts, so the bytes are 0x00 and then
    // 0xF8.
    uint16_t left = uint16_t((255 >> 3) << 11 | (2 >> 2) << 5 | (2 >> 3));
    EXPECT_EQ(out[0], uint8_t(left));
    EXPECT_EQ(out[1], uint8_t(left >> 8));
}

TEST(ETC1Decoder, OtherPixelSizesAreRefused) {
    Bytes blocks(4 * 8, 0);
    std::vector<uint8_t> out(8 * 8 * 4);
    EXPECT_EQ(etc1_decode_image(blocks.data(), out.data(), 8, 8, 4, 32), -1);
}

TEST(ETC1Decoder, PkmHeaderValidity) {
    struct Case {
        uint32_t width, encodedWidth;
        uint32_t format;
        const char* magic;
        bool valid;
    };
    // The encoded width must be the width rounded up to a multiple of 4: 30 needs 32, so 36 is too
    // large and 28 too small.
    const Case cases[] = {
        {30, 32, 0, "PKM 10", true},  {30, 36, 0, "PKM 10", false}, {30, 28, 0, "PKM 10", false},
        {32, 32, 0, "PKM 10", true},  {30, 32, 1, "PKM 10", false}, {30, 32, 0, "PKM 20", false},
    };
    for (const Case& c : cases) {
        Bytes h = test::pkm(c.width, 8, {}, c.encodedWidth, 8);
        for (int i = 0; i < 6; ++i) h[i] = uint8_t(c.magic[i]);
        test::putBE16(h, 6, c.format);
        EXPECT_EQ(etc1_pkm_is_valid(h.data()) != 0, c.valid) << c.width << "/" << c.encodedWidth;
        // The size getters are expected to work on rejected headers too, as they do not depend on
        // the validity check.
        EXPECT_EQ(etc1_pkm_get_width(h.data()), c.width);
        EXPECT_EQ(etc1_pkm_get_height(h.data()), 8u);
    }
}

}  // namespace
}  // namespace stage
