/*
 * Checks the Text widget against the label it wraps: font choice, sizes, alignment, effects,
 * flips, press feedback and cloning. Most tests set something on the widget and then read it back
 * from the label through labelOf(), because the label does the drawing. The font name decides
 * whether the label uses a TrueType file or a system font, and several tests run both ways.
 * Drawing also matters for layout: tests with a custom size call drawOn() before they read the
 * label's scale and position.
 */
#include "stage/foundation/ObjectFactory.h"
#include "stage/text/Label.h"
#include "stage/ui/Text.h"
#include "text/TextTestSupport.h"
#include "WidgetDrawingTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace stage::test {
namespace {

using ui::Text;
using ui::Widget;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The cast is unchecked and relies on the widget's renderer being a Label.
Label* labelOf(Text* t) { return static_cast<Label*>(t->getVirtualRenderer()); }

class TextTest : public WidgetDrawingTest {};

TEST_F(TextTest, CreateGivesTheDefaults) {
    Text* t = Text::create();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getDescription(), "Label");
    EXPECT_EQ(t->getFontName(), "Thonburi");
    EXPECT_EQ(t->getFontSize(), 10);
    EXPECT_EQ(t->getType(), Text::Type::SYSTEM);
    EXPECT_FALSE(t->isTouchEnabled());
    EXPECT_FALSE(t->isTouchScaleChangeEnabled());
    EXPECT_EQ(labelOf(t)->getLocalZOrder(), -1);
    EXPECT_EQ(labelOf(t)->getTag(), -1);
    EXPECT_NE(dynamic_cast<Text*>(ObjectFactory::getInstance()->createObject("Text")), nullptr);
}

TEST_F(TextTest, FontTypeFollowsWhetherTheNameIsAFile) {
    struct Case {
        std::string font;
        Text::Type type;
    };
    // The missing file shows that the ".ttf" ending does not decide the type: with no file at that
    // path, the name is treated as a system font.
    const Case cases[] = {{"Some Sans", Text::Type::SYSTEM}, {dejaVuSans(), Text::Type::TTF},
                          {dir.file("missing.ttf"), Text::Type::SYSTEM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        Text* t = Text::create("Hi", c.font, 14);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getType(), c.type);
        EXPECT_EQ(t->getFontName(), c.font);
        EXPECT_EQ(t->getFontSize(), 14);
        // The label keeps the two kinds of font in different places, so the name and size are read
        // from the one that matches the type.
        if (c.type == Text::Type::TTF) {
            EXPECT_EQ(labelOf(t)->getTTFConfig().fontFilePath, c.font);
            EXPECT_EQ(labelOf(t)->getTTFConfig().fontSize, 14);
        } else {
            EXPECT_EQ(labelOf(t)->getSystemFontName(), c.font);
            EXPECT_EQ(labelOf(t)->getSystemFontSize(), 14.0f);
        }
        // The widget takes the label's size.
        EXPECT_GT(t->getContentSize().width, 0);
        EXPECT_TRUE(t->getContentSize().equals(labelOf(t)->getContentSize()));
        drawOn(t);
    }
    // A file that is no font: still taken as a TrueType file; no crash.
    Text* broken = Text::create("Hi", solidPng("broken.ttf", 2, 2, Color4B(1, 2, 3, 255)), 14);
    // The file holds a PNG picture, so the type is chosen because the file exists, not because it
    // loads as a font.
    EXPECT_EQ(broken->getType(), Text::Type::TTF);
    drawOn(broken);
}

TEST_F(TextTest, FontSizesOutOfRangeDoNotCrash) {
    for (const std::string& font : {std::string("Some Sans"), dejaVuSans()}) {
        // Zero, negative and huge sizes, up to the largest int. The widget must report the size
        // exactly as given, whatever the label makes of it when drawn.
        for (const int size : {0, -5, 100000, std::numeric_limits<int>::max()}) {
            SCOPED_TRACE(font + " " + std::to_string(size));
            Text* t = Text::create("Hi", font, size);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->getFontSize(), size);
            drawOn(t);
        }
    }
}

TEST_F(TextTest, CustomSizeWrapsTheTextInTruncatedDimensions) {
    Text* t = Text::create("Hello there", "Some Sans", 10);
    t->ignoreContentAdaptWithSize(false);
    t->setContentSize(Size(100.9f, 40.5f));
    drawOn(t);
    // The text area drops the fractions, 100.9 to 100 and 40.5 to 40, while the widget keeps its
    // exact size.
    EXPECT_TRUE(t->getTextAreaSize().equals(Size(100, 40)));
    // Stretched to the custom size and centred.
    const Size label = labelOf(t)->getContentSize();
    // The scale makes up for the dropped fraction: a label 100 wide would be scaled by 100.9 / 100
    // = 1.009.
    EXPECT_FLOAT_EQ(labelOf(t)->getScaleX(), 100.9f / label.width);
    EXPECT_FLOAT_EQ(labelOf(t)->getScaleY(), 40.5f / label.height);
    EXPECT_EQ(labelOf(t)->getPosition(), Vec2(100.9f * 0.5f, 40.5f * 0.5f));
}

TEST_F(TextTest, TextAreaSizesAreTruncatedToWholeNumbers) {
    struct Case {
        Size given;
        Size area;
    };
    // Fractions are cut, not rounded, so 20.7 becomes 20. NaN and negative numbers become 0, and a
    // width of 1e30 is held to 4294967040, the largest float below 2 to the power 32.
    const Case cases[] = {
        {Size(20.7f, 10.2f), Size(20, 10)},
        {Size(kNaN, 5), Size(0, 5)},
        {Size(-3, 0.5f), Size(0, 0)},
        {Size(1e30f, 7), Size(4294967040.0f, 7)},
    };
    // One widget goes through all the cases, so each area must replace the one before, including
    // the change from a zero area to a huge one.
    Text* t = Text::create("Hi", "Some Sans", 10);
    for (const Case& c : cases) {
        t->setTextAreaSize(c.given);
        EXPECT_TRUE(t->getTextAreaSize().equals(c.area)) << c.given.width << " x " << c.given.height;
        EXPECT_TRUE(t->getContentSize().equals(labelOf(t)->getContentSize()));
        drawOn(t);  // an area too large for a picture draws nothing and does not crash
    }
}

TEST_F(TextTest, AlignmentsGoToTheLabel) {
    Text* t = Text::create("Hi", "Some Sans", 10);
    t->setTextHorizontalAlignment(TextHAlignment::RIGHT);
    t->setTextVerticalAlignment(TextVAlignment::BOTTOM);
    EXPECT_EQ(t->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(t->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_EQ(labelOf(t)->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(labelOf(t)->getVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_EQ(t->getString(), "Hi");
    EXPECT_EQ(t->getStringLength(), 2);
}

TEST_F(TextTest, GrowsWhilePressedOnlyWithTouchScaleChange) {
    for (const bool scaleChange : {true, false}) {
        SCOPED_TRACE(scaleChange);
        Text* t = Text::create("WW", "Some Sans", 12);
        t->setPosition(Vec2(8, 8));
        t->setTouchEnabled(true);
        t->setTouchScaleChangeEnabled(scaleChange);
        scene->addChild(t);
        DirectorHarness::frame();
        touch.began(Vec2(8, 8));
        // With scale change on, a press adds half to the natural scale of 1; with it off, the
        // press leaves the scale alone.
        const float grown = scaleChange ? 1.5f : 1.0f;
        EXPECT_FLOAT_EQ(labelOf(t)->getScaleX(), grown);
        EXPECT_FLOAT_EQ(labelOf(t)->getScaleY(), grown);
        touch.ended(Vec2(8, 8));
        EXPECT_FLOAT_EQ(labelOf(t)->getScaleX(), 1.0f);
        // Disabled: no change.
        t->setBright(false);
        EXPECT_FLOAT_EQ(labelOf(t)->getScaleX(), 1.0f);
        // The next pass puts its text at the same point, so this one must leave the scene to keep
        // it from taking the touch.
        t->removeFromParent();
    }
}

TEST_F(TextTest, GlowOnlyForTrueTypeText) {
    Text* system = Text::create("Hi", "Some Sans", 10);
    system->enableGlow(Color4B(255, 255, 0, 255));
    // A glow asked of a system font is dropped and leaves the label plain, whereas the outline
    // below does take effect.
    EXPECT_EQ(labelOf(system)->getLabelEffectType(), TextEffect::PLAIN);
    system->enableOutline(Color4B(0, 0, 255, 255), 1);
    EXPECT_EQ(labelOf(system)->getLabelEffectType(), TextEffect::OUTLINED);
    system->disableEffect();
    EXPECT_EQ(labelOf(system)->getLabelEffectType(), TextEffect::PLAIN);

    Text* ttf = Text::create("Hi", dejaVuSans(), 10);
    ttf->enableGlow(Color4B(255, 255, 0, 255));
    EXPECT_EQ(labelOf(ttf)->getLabelEffectType(), TextEffect::GLOWING);
    ttf->enableShadow();
    EXPECT_TRUE(labelOf(ttf)->isShadowEnabled());
}

TEST_F(TextTest, EmptyLabelWithACustomSizeStaysAtScaleOneWhereItWas) {
    Text* t = Text::create();
    t->ignoreContentAdaptWithSize(false);
    t->setContentSize(Size(30, 10));
    drawOn(t);
    // An empty label has no width to divide 30 by, so the scale stays 1, and the label is not
    // moved to the centre at (15, 5).
    EXPECT_FLOAT_EQ(labelOf(t)->getScaleX(), 1.0f);
    EXPECT_EQ(labelOf(t)->getPosition(), Vec2::ZERO);
}

TEST_F(TextTest, FlipsScaleTheLabel) {
    Text* t = Text::create("Hi", "Some Sans", 10);
    t->setFlippedX(true);
    // A flip appears as a negative scale on the label, and switching it off brings back the
    // positive one.
    EXPECT_EQ(labelOf(t)->getScaleX(), -1.0f);
    t->setFlippedY(true);
    EXPECT_EQ(labelOf(t)->getScaleY(), -1.0f);
    t->setFlippedX(false);
    EXPECT_EQ(labelOf(t)->getScaleX(), 1.0f);
}

TEST_F(TextTest, CloneCopiesFontTextAndLayout) {
    Text* t = Text::create("Copy me", dejaVuSans(), 13);
    t->setTouchScaleChangeEnabled(true);
    t->setTextHorizontalAlignment(TextHAlignment::CENTER);
    t->setTextVerticalAlignment(TextVAlignment::CENTER);
    // Set so that the copy must carry over an explicit area too; the content sizes compared at the
    // end depend on it as well as on the font and text.
    t->setTextAreaSize(Size(60, 30));
    auto* copy = dynamic_cast<Text*>(t->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "Copy me");
    EXPECT_EQ(copy->getFontName(), dejaVuSans());
    EXPECT_EQ(copy->getFontSize(), 13);
    EXPECT_EQ(copy->getType(), Text::Type::TTF);
    EXPECT_TRUE(copy->isTouchScaleChangeEnabled());
    EXPECT_EQ(copy->getTextHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(copy->getTextVerticalAlignment(), TextVAlignment::CENTER);
    EXPECT_TRUE(copy->getTextAreaSize().equals(Size(60, 30)));
    EXPECT_TRUE(copy->getContentSize().equals(t->getContentSize()));
}

}  // namespace
}  // namespace stage::test
