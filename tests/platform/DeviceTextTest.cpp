/*
 * Renders strings through Device::getTextureDataForText() and inspects the size and pixels of the
 * returned image. font() builds a definition, render() collects the image with its output values
 * in a Rendered, and the ink helpers there scan the alpha channel to find where glyphs landed.
 * Expected heights come from lineHeight(), which asks SystemFont directly, so the tests hold no
 * fixed line height. Widths depend on the face and are mostly checked as ranges or against another
 * rendering.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "stage/platform/Device.h"
#include "stage/platform/linux/SystemFont.h"

namespace stage {
namespace {

// An image together with the values the call writes back. The defaults of -1 and false let a test
// tell an output that was never written. The pixel helpers do no bounds or null checks, so test
// data.isNull() before using them.
struct Rendered {
    Data data;
    int width = -1;
    int height = -1;
    bool premultiplied = false;

    // Alpha at (x, y), rows from the top.
    int alpha(int x, int y) const { return data.getBytes()[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
    bool rowHasInk(int y) const {
        for (int x = 0; x < width; ++x)
            if (alpha(x, y)) return true;
        return false;
    }
    bool columnHasInk(int x) const {
        for (int y = 0; y < height; ++y)
            if (alpha(x, y)) return true;
        return false;
    }
    // Returns -1 for a blank image, so callers must rule that out before doing arithmetic with the
    // row.
    int firstInkRow() const {
        for (int y = 0; y < height; ++y)
            if (rowHasInk(y)) return y;
        return -1;
    }
};

Rendered render(const char* text, const FontDefinition& def, Device::TextAlign align = Device::TextAlign::TOP_LEFT) {
    Rendered r;
    r.data = Device::getTextureDataForText(text, def, align, r.width, r.height, r.premultiplied);
    return r;
}

// A box dimension of 0 leaves that direction unconstrained: the image then takes its size from the
// text.
FontDefinition font(int size, float w = 0, float h = 0) {
    FontDefinition def;
    def.fontName = "DejaVu Sans";
    def.fontSize = size;
    def.fontDimensions = Size(w, h);
    return def;
}

float lineHeight(int size) {
    SystemFont f;
    EXPECT_TRUE(f.load("DejaVu Sans", static_cast<float>(size)));
    // The huge width keeps the layout on one line. Callers truncate the result to int to compare
    // it with image heights.
    return f.layout("x", 1e9f).lineHeight;
}

TEST(DeviceTextTest, RenderedStringHasTheMeasuredSizeAndVisiblePixels) {
    Rendered r = render("Hello", font(20));
    ASSERT_FALSE(r.data.isNull());
    EXPECT_TRUE(r.premultiplied);
    EXPECT_EQ(r.data.getSize(), static_cast<ssize_t>(r.width) * r.height * 4);
    EXPECT_EQ(r.height, static_cast<int>(lineHeight(20)));
    // Five glyphs of a 20-pixel face: wider than tall, and not absurdly wide.
    EXPECT_GT(r.width, 40);
    EXPECT_LT(r.width, 80);
    int inked = 0;
    bool premultipliedOk = true;
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            const unsigned char* p = r.data.getBytes() + (static_cast<size_t>(y) * r.width + x) * 4;
            if (p[3]) ++inked;
            // Premultiplied colour can never exceed its alpha, whatever the coverage of the pixel.
            if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3]) premultipliedOk = false;
        }
    }
    EXPECT_GT(inked, 100);
    EXPECT_TRUE(premultipliedOk);
    // The ink reaches both ends of the measured width.
    EXPECT_TRUE(r.columnHasInk(0) || r.columnHasInk(1) || r.columnHasInk(2));
    EXPECT_TRUE(r.columnHasInk(r.width - 1) || r.columnHasInk(r.width - 2) || r.columnHasInk(r.width - 3));
}

TEST(DeviceTextTest, FillColourIsUsedPremultiplied) {
    FontDefinition def = font(32);
    def.fontFillColor = Color3B(255, 0, 0);
    Rendered r = render("I", def);
    ASSERT_FALSE(r.data.isNull());
    int opaqueRed = 0;
    for (int i = 0; i < r.width * r.height; ++i) {
        const unsigned char* p = r.data.getBytes() + static_cast<size_t>(i) * 4;
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ(p[2], 0);
        // Full red times alpha is alpha itself, so a half-covered edge pixel reads (128, 0, 0,
        // 128).
        EXPECT_EQ(p[0], p[3]);
        if (p[3] == 255) ++opaqueRed;
    }
    EXPECT_GT(opaqueRed, 20);  // the stem of the I is solid
}

TEST(DeviceTextTest, LinesAndWrappingAddLineHeights) {
    const int lh = static_cast<int>(lineHeight(16));
    Rendered two = render("one\ntwo", font(16));
    EXPECT_EQ(two.height, 2 * lh);
    // A box narrower than the text wraps it at the spaces: one word per line.
    Rendered wrapped = render("aa bb cc", font(16, 40, 0));
    EXPECT_EQ(wrapped.height, 3 * lh);
    EXPECT_EQ(wrapped.width, 40);  // widened to the box
    Rendered wide = render("ii", font(16));
    Rendered wider = render("WW", font(16));
    EXPECT_LT(wide.width, wider.width);
}

TEST(DeviceTextTest, BoxLargerThanTextSetsTheImageSizeAndVerticalStart) {
    const int lh = static_cast<int>(lineHeight(20));
    Rendered top = render("Ag", font(20, 200, 100), Device::TextAlign::TOP_LEFT);
    Rendered centre = render("Ag", font(20, 200, 100), Device::TextAlign::CENTER);
    Rendered bottom = render("Ag", font(20, 200, 100), Device::TextAlign::BOTTOM_RIGHT);
    for (const Rendered* r : {&top, &centre, &bottom}) {
        EXPECT_EQ(r->width, 200);
        EXPECT_EQ(r->height, 100);
    }
    // The same glyphs, moved down by the vertical start.
    const int start = top.firstInkRow();
    // A blank image would give -1 here and make the differences below meaningless.
    ASSERT_GE(start, 0);
    // Subtracting the top-aligned row cancels the gap between the line's top and its first ink.
    // With a line height of 24, for example, the text moves down by 38 when centred and by 76 at
    // the bottom.
    EXPECT_EQ(centre.firstInkRow() - start, (100 - lh) / 2);
    EXPECT_EQ(bottom.firstInkRow() - start, 100 - lh);
    // Right alignment leaves the left side empty, left alignment the right side.
    EXPECT_FALSE(bottom.columnHasInk(10));
    EXPECT_FALSE(top.columnHasInk(190));
}

TEST(DeviceTextTest, StrokeAddsItsRoundedUpSizeOnEverySide) {
    FontDefinition plain = font(20);
    FontDefinition stroked = font(20);
    stroked.strokeEnabled = true;
    stroked.strokeSize = 1.2f;
    stroked.strokeColor = Color3B(0, 0, 255);
    Rendered a = render("Hi", plain);
    Rendered b = render("Hi", stroked);
    // A stroke of 1.2 rounds up to 2 pixels, and two sides per direction make 4.
    EXPECT_EQ(b.width, a.width + 4);
    EXPECT_EQ(b.height, a.height + 4);
    bool blue = false;
    for (int i = 0; i < b.width * b.height; ++i) {
        const unsigned char* p = b.data.getBytes() + static_cast<size_t>(i) * 4;
        // Low red is what rules out the white fill, where blue is high as well.
        if (p[2] > 100 && p[0] < 50) blue = true;
    }
    EXPECT_TRUE(blue);  // the stroke shows around the white fill
}

TEST(DeviceTextTest, UnknownFontFallsBackToTheSystemFont) {
    FontDefinition def = font(20);
    // The image must match the size that the fonts helper's own face gives, so a failed lookup
    // neither returns null data nor changes the metrics.
    def.fontName = "fonts/No Such Face Anywhere.ttf";
    Rendered fallback = render("Hello", def);
    Rendered system = render("Hello", font(20));
    ASSERT_FALSE(fallback.data.isNull());
    EXPECT_EQ(fallback.width, system.width);
    EXPECT_EQ(fallback.height, system.height);
}

TEST(DeviceTextTest, NullTextGivesNullDataAndLeavesOutputsAlone) {
    Rendered r;
    // The outputs go in with their default values, so any write to them on this path shows up
    // below.
    r.data = Device::getTextureDataForText(nullptr, font(20), Device::TextAlign::CENTER, r.width, r.height,
                                           r.premultiplied);
    EXPECT_TRUE(r.data.isNull());
    EXPECT_EQ(r.width, -1);
    EXPECT_EQ(r.height, -1);
    EXPECT_FALSE(r.premultiplied);
}

TEST(DeviceTextTest, MalformedUtf8StillRenders) {
    // 0xC3 announces a continuation byte but 0x28 is a plain parenthesis, and 0xFF never occurs in
    // UTF-8. The space after \xFF also ends the escape: without it the e would be read as another
    // hex digit.
    Rendered r = render("ok\xC3\x28\xFF end", font(14));
    ASSERT_FALSE(r.data.isNull());
    EXPECT_GT(r.width, 10);
}

}  // namespace
}  // namespace stage
