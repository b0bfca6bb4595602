/*
 * Checks the two older label nodes, LabelBMFont and LabelTTF, which each wrap a Label reached
 * through getLabel. The main concern is that the outer node's own size follows the inner label
 * after a change of text, width or flip. The last test draws frames and reads pixels back to see
 * that a fill colour arrives and that an unchanged text keeps its sprite.
 */
#include "LabelTestSupport.h"

#include "stage/scene/Sprite.h"
#include "stage/text/Label.h"
#include "stage/text/LabelBMFont.h"
#include "stage/text/LabelTTF.h"

namespace stage {
namespace {

class LabelLegacyTest : public test::LabelGLTest {};

TEST_F(LabelLegacyTest, BitmapFontNodeKeepsTheLabelsSize) {
    LabelBMFont* node = LabelBMFont::create("ba ba", "fonts/layout.fnt");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getFntFile(), "fonts/layout.fnt");
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(node->getLabel()->getAnchorPoint(), Vec2::ZERO);
    // The qualified call reads the size stored in Node and bypasses an override that might refresh
    // it first. 49 is two words of 22 and a gap of 5.
    EXPECT_TRUE(node->Node::getContentSize().equals(Size(49, 20)));

    // Wrapping shows in the node's size at once.
    node->setWidth(30);
    // 49 does not fit into 30, so the text breaks at the space into two lines, 22 wide and 2 * 20
    // high.
    EXPECT_TRUE(node->Node::getContentSize().equals(Size(22, 40)));
    node->setString("ba");
    EXPECT_TRUE(node->Node::getContentSize().equals(Size(22, 20)));
    EXPECT_EQ(node->getString(), "ba");

    Sprite* letter = node->getLetter(1);
    ASSERT_NE(letter, nullptr);
    // The letter is found by its index as tag when the outer node is asked for the child.
    EXPECT_EQ(node->getChildByTag(1), letter);
    EXPECT_EQ(node->getDescription(), "<LabelBMFont | Tag = -1, Label = 'ba'>");
}

TEST_F(LabelLegacyTest, BitmapFontNodeFailsWithoutItsFont) {
    EXPECT_EQ(LabelBMFont::create("x", "fonts/none.fnt"), nullptr);
    LabelBMFont* empty = LabelBMFont::create();
    ASSERT_NE(empty, nullptr);
    empty->setFntFile("fonts/layout.fnt");
    empty->setString("a");
    EXPECT_TRUE(empty->getContentSize().equals(Size(10, 20)));
}

TEST_F(LabelLegacyTest, SystemFontNodeKeepsTheLabelsSize) {
    LabelTTF* node = LabelTTF::create("Hi", "DejaVu Sans", 12);
    ASSERT_NE(node, nullptr);
    const Size size = node->getContentSize();
    EXPECT_GT(size.width, 0);
    EXPECT_TRUE(size.equals(node->getLabel()->getContentSize()));

    node->setFlippedX(true);
    // Flipping is a scale of -1 on the inner label, so the measured size stays as it was.
    EXPECT_EQ(node->getLabel()->getScaleX(), -1);
    EXPECT_TRUE(node->getContentSize().equals(size));

    // The size follows a new text at the next visit.
    node->setString("Hi there");
    node->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_GT(node->Node::getContentSize().width, size.width);
    EXPECT_TRUE(node->Node::getContentSize().equals(node->getLabel()->getContentSize()));
    EXPECT_EQ(node->getDescription(), "<LabelTTF | FontName = DejaVu Sans, FontSize = 12.000000, Label = 'Hi there'>");
}

TEST_F(LabelLegacyTest, FontDefinitionFillColourIsKept) {
    FontDefinition definition;
    definition.fontName = "DejaVu Sans";
    definition.fontSize = 12;
    definition.fontFillColor = Color3B(255, 0, 0);
    LabelTTF* node = LabelTTF::createWithFontDefinition(u8"\u2588", definition);
    ASSERT_NE(node, nullptr);
    node->setAnchorPoint(Vec2::ZERO);
    const Size size = node->getContentSize();
    drawFrame(node);
    // The block glyph fills its cell, so the middle of the label is certain to be text.
    const test::Pixel centre = readPixel(static_cast<int>(size.width / 2), static_cast<int>(size.height / 2));
    EXPECT_TRUE(test::PixelNear(centre, test::Pixel{255, 0, 0, 255}, 8));
    Sprite* sprite = node->getLabel()->getTextSprite();
    // Drawn again without a change: the same sprite (no redraw every frame).
    drawFrame(node);
    EXPECT_EQ(node->getLabel()->getTextSprite(), sprite);
    // A new fill colour must show in the next frame without a change of text.
    node->setFontFillColor(Color3B(0, 0, 255));
    drawFrame(node);
    EXPECT_TRUE(test::PixelNear(readPixel(static_cast<int>(size.width / 2), static_cast<int>(size.height / 2)),
                                test::Pixel{0, 0, 255, 255}, 8));
}

}  // namespace
}  // namespace stage
