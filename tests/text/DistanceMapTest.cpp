/*
 * Checks makeDistanceMap, which turns a glyph's coverage bytes into a distance field six pixels
 * wider and six taller. A byte near 128 marks the glyph's edge; higher values lie inside and lower
 * ones outside, about 16 per pixel of distance. The caller owns the returned array.
 */
#include "stage/text/DistanceMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace stage {
namespace {

TEST(DistanceMapTest, FieldIsPaddedAndRisesInsideTheGlyph) {
    const int w = 10;
    const int h = 12;
    std::vector<unsigned char> glyph(w * h, 0);
    for (int y = 2; y < 10; ++y)
        for (int x = 2; x < 8; ++x) glyph[y * w + x] = 255;
    std::unique_ptr<unsigned char[]> field(makeDistanceMap(glyph.data(), w, h));
    const int fw = w + 6;
    const int fh = h + 6;
    // Glyph column x sits at field column x + 3, but glyph row y keeps its number, as the six
    // extra rows all lie at the bottom. So at(3 + 4, 5) is glyph pixel (4, 5), whose centre is 2.5
    // pixels from the block's left edge: 128 + 2.5 * 16 = 168.
    auto at = [&](int x, int y) { return int(field[y * fw + x]); };

    for (int y = 0; y < fh; ++y) {
        for (int x = 0; x < fw; ++x) {
            if (y >= h || x < 3 || x >= w + 3) EXPECT_LT(at(x, y), 128) << x << "," << y;
        }
    }
    // The middle of the 6 x 8 block lies 3 pixels inside: 128 + 3 * 16 (within rounding).
    EXPECT_GT(at(3 + 5, 6), 128);
    EXPECT_NEAR(at(3 + 4, 5), 128 + 2 * 16 + 8, 9);
    // A pixel two columns outside the block: 128 - 1.5 * 16.
    EXPECT_NEAR(at(3 + 0, 6), 128 - 24, 9);
}

TEST(DistanceMapTest, HalfCoveredPixelsLieOnTheEdge) {
    // Left half covered, one column of half coverage between.
    const int w = 9;
    const int h = 9;
    std::vector<unsigned char> glyph(w * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < 4; ++x) glyph[y * w + x] = 255;
        glyph[y * w + 4] = 128;
    }
    std::unique_ptr<unsigned char[]> field(makeDistanceMap(glyph.data(), w, h));
    const int fw = w + 6;
    for (int y = 1; y < h - 1; ++y) {
        EXPECT_NEAR(field[y * fw + 3 + 4], 128, 4) << "row " << y;
        EXPECT_NEAR(field[y * fw + 3 + 5], 128 - 16, 6) << "row " << y;
        EXPECT_NEAR(field[y * fw + 3 + 3], 128 + 16, 6) << "row " << y;
    }
}

TEST(DistanceMapTest, EmptyGlyphIsAllOutside) {
    // A glyph without pixels still gives a field of padding alone, 6 x 6 = 36 bytes.
    std::unique_ptr<unsigned char[]> field(makeDistanceMap(nullptr, 0, 0));
    for (int i = 0; i < 36; ++i) EXPECT_EQ(field[i], 0);
}

}  // namespace
}  // namespace stage
