/*
 * Checks the TextBMFont widget, whose text is held by the widget itself and reaches the inner
 * label once a font file has been set. The tests therefore compare two strings: the widget's own
 * and the one in the label returned by labelOf(). Font files are written to the fixture's
 * temporary folder by font().
 */
#include "stage/foundation/ObjectFactory.h"
#include "stage/text/Label.h"
#include "stage/ui/TextBMFont.h"
#include "text/TextTestSupport.h"
#include "WidgetDrawingTest.h"

#include <gtest/gtest.h>

#include <string>

namespace stage::test {
namespace {

using ui::TextBMFont;

class TextBMFontTest : public WidgetDrawingTest {
protected:
    // The small test font ("A", "V" and "e") with a white 64 x 64 sheet.
    std::string font() {
        // These are EXPECT and not ASSERT because a fatal assertion needs a function that returns
        // void. Each call writes the same two files and returns the same path, so calling it again
        // within a test is harmless.
        EXPECT_TRUE(writeFile(dir.file("fonts/text.fnt"), smallFont().text()));
        EXPECT_TRUE(writePNG(dir.file("fonts/sheet.png"), 64, 64));
        return dir.file("fonts/text.fnt");
    }
    static Label* labelOf(TextBMFont* t) { return static_cast<Label*>(t->getVirtualRenderer()); }
};

TEST_F(TextBMFontTest, CreateGivesTheDefaults) {
    TextBMFont* t = TextBMFont::create();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getDescription(), "TextBMFont");
    EXPECT_EQ(t->getString(), "");
    EXPECT_NE(dynamic_cast<TextBMFont*>(ObjectFactory::getInstance()->createObject("TextBMFont")), nullptr);
}

TEST_F(TextBMFontTest, TextWaitsForAFontFile) {
    TextBMFont* t = TextBMFont::create();
    t->setString("AV");
    EXPECT_EQ(t->getString(), "AV");
    EXPECT_EQ(labelOf(t)->getString(), "");
    EXPECT_TRUE(t->getContentSize().equals(Size::ZERO));

    t->setFntFile("");  // ignored
    EXPECT_EQ(labelOf(t)->getString(), "");
    t->setFntFile(font());
    EXPECT_EQ(labelOf(t)->getString(), "AV");
    EXPECT_EQ(labelOf(t)->getBMFontFilePath(), font());
    EXPECT_GT(t->getContentSize().width, 0);
    EXPECT_TRUE(t->getContentSize().equals(labelOf(t)->getContentSize()));
    EXPECT_EQ(t->getStringLength(), 2);
    drawOn(t);

    // A custom size stretches the label.
    const Size natural = t->getContentSize();
    t->ignoreContentAdaptWithSize(false);
    t->setContentSize(Size(natural.width * 2, natural.height));
    drawOn(t);
    EXPECT_FLOAT_EQ(labelOf(t)->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(labelOf(t)->getScaleY(), 1.0f);
}

TEST_F(TextBMFontTest, FilesThatAreNoFontsDoNotCrash) {
    ASSERT_TRUE(writeFile(dir.file("bad.fnt"), "not a font"));
    // One path has no file and the other has a file that does not parse. The widget must keep its
    // string in both cases.
    for (const std::string& file : {dir.file("missing.fnt"), dir.file("bad.fnt")}) {
        TextBMFont* t = TextBMFont::create("AV", file);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getString(), "AV");
        drawOn(t);
    }
}

TEST_F(TextBMFontTest, CloneCopiesFontAndText) {
    TextBMFont* t = TextBMFont::create("eA", font());
    auto* copy = dynamic_cast<TextBMFont*>(t->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "eA");
    EXPECT_EQ(labelOf(copy)->getString(), "eA");
    EXPECT_TRUE(copy->getContentSize().equals(t->getContentSize()));

    // Text held without a font is cloned as held.
    TextBMFont* waiting = TextBMFont::create();
    // No font was set, so the clone must hold "V" while its label stays empty, just like the
    // source.
    waiting->setString("V");
    auto* waitingCopy = dynamic_cast<TextBMFont*>(waiting->clone());
    EXPECT_EQ(waitingCopy->getString(), "V");
    EXPECT_EQ(labelOf(waitingCopy)->getString(), "");
}

}  // namespace
}  // namespace stage::test
