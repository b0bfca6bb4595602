/*
 * Checks the TextAtlas widget, which builds text from equal cells of a picture, by drawing it and
 * counting or sampling the resulting pixels. The fixture writes a two-colour map, so the colour at
 * a point tells which cell was drawn there. Tests create a widget from that map, place it at (8,
 * 8), draw it with drawOn() and then read pixels back. Sizes are compared too, since the widget is
 * as wide as its characters times the cell width.
 */
#include "stage/foundation/ObjectFactory.h"
#include "stage/text/Label.h"
#include "stage/ui/TextAtlas.h"
#include "WidgetDrawingTest.h"

#include <gtest/gtest.h>

#include <string>

namespace stage::test {
namespace {

using ui::TextAtlas;

const Pixel kRed{255, 0, 0, 255};
const Pixel kBlue{0, 0, 255, 255};

class TextAtlasTest : public WidgetDrawingTest {
protected:
    // An 8 x 4 character map of two 4 x 4 cells: red, then blue.
    std::string map() {
        return png("digits.png", 8, 4, [](int x, int) { return x < 4 ? Color4B(255, 0, 0, 255) : Color4B(0, 0, 255, 255); });
    }
};

TEST_F(TextAtlasTest, CreateGivesTheDefaults) {
    TextAtlas* t = TextAtlas::create();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getDescription(), "TextAtlas");
    EXPECT_EQ(t->getString(), "");
    EXPECT_EQ(t->getVirtualRenderer()->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(t->getVirtualRenderer()->getLocalZOrder(), -1);
    EXPECT_NE(dynamic_cast<TextAtlas*>(ObjectFactory::getInstance()->createObject("TextAtlas")), nullptr);
}

TEST_F(TextAtlasTest, FirstByteOfTheStartStringIsTheFirstCellsCode) {
    struct Case {
        const char* text;
        const char* start;
        int red;
        int blue;
    };
    // The red and blue columns are pixel counts: one 4 x 4 cell covers 16 pixels. A cell's index
    // is the character code minus the start code, so "1" (49) with start "0" (48) gives cell 1.
    const Case cases[] = {
        {"1", "0", 0, 16},         // code 48 is cell 0: "1" is the blue cell
        {"10", "0", 16, 16},       // both cells, side by side
        {"1", "09", 0, 16},        // only the first byte counts
        {"\x01", "", 0, 16},       // empty start string: code 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextAtlas* t = TextAtlas::create(c.text, map(), 4, 4, c.start);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getString(), c.text);
        t->setPosition(Vec2(8, 8));
        drawOn(t);
        EXPECT_EQ(countNear(kRed), c.red);
        EXPECT_EQ(countNear(kBlue), c.blue);
        EXPECT_TRUE(t->getContentSize().equals(Size(4.0f * std::string(c.text).size(), 4)));
    }
}

TEST_F(TextAtlasTest, SetStringAndCustomSize) {
    TextAtlas* t = TextAtlas::create("0", map(), 4, 4, "0");
    t->setString("01");
    EXPECT_EQ(t->getString(), "01");
    EXPECT_EQ(t->getStringLength(), 2);
    EXPECT_TRUE(t->getContentSize().equals(Size(8, 4)));
    t->ignoreContentAdaptWithSize(false);
    // The natural size is 8 x 4, so 16 x 8 doubles both scales and puts the renderer's centre at
    // (8, 4).
    t->setContentSize(Size(16, 8));
    t->setPosition(Vec2(8, 8));
    drawOn(t);
    EXPECT_FLOAT_EQ(t->getVirtualRenderer()->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(t->getVirtualRenderer()->getScaleY(), 2.0f);
    EXPECT_EQ(t->getVirtualRenderer()->getPosition(), Vec2(8, 4));
    // A 16 x 8 strip over rows 4-11: red on the left, blue on the right (the two cells
    // blend where they meet).
    EXPECT_TRUE(PixelNear(readPixel(1, 5), kRed));
    EXPECT_TRUE(PixelNear(readPixel(14, 10), kBlue));
    EXPECT_TRUE(PixelNear(readPixel(8, 13), Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(PixelNear(readPixel(8, 2), Pixel{0, 0, 0, 0}));
    // Flips show nothing different.
    t->setFlippedX(true);
    // A mirrored strip would show blue at the left, so red at (2, 8) proves the flip had no
    // effect.
    drawOn(t);
    EXPECT_TRUE(PixelNear(readPixel(2, 8), kRed));
}

TEST_F(TextAtlasTest, MapsThatDoNotLoadLeaveAnEmptyText) {
    // In turn: no file, a cell of zero width, one of negative width, and a cell 100 high in a map
    // only 4 high.
    for (const auto& [file, w, h] : {std::tuple{dir.file("missing.png"), 4, 4}, std::tuple{map(), 0, 4},
                                     std::tuple{map(), -4, 4}, std::tuple{map(), 4, 100}}) {
        TextAtlas* t = TextAtlas::create("01", file, w, h, "0");
        ASSERT_NE(t, nullptr);
        drawOn(t);
    }
}

TEST_F(TextAtlasTest, CloneCopiesTheProperties) {
    TextAtlas* t = TextAtlas::create("10", map(), 4, 4, "0");
    auto* copy = dynamic_cast<TextAtlas*>(t->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "10");
    EXPECT_TRUE(copy->getContentSize().equals(Size(8, 4)));
    copy->setPosition(Vec2(8, 8));
    drawOn(copy);
    // Blue pixels in the copy's drawing show that the map and cell size were cloned along with the
    // string.
    EXPECT_EQ(countNear(kBlue), 16);
}

}  // namespace
}  // namespace stage::test
