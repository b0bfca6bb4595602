#include "stage/foundation/Log.h"
#include "stage/foundation/StringUtils.h"
#include "stage/platform/linux/SystemFont.h"
#include "stage/scene/LayerColor.h"
#include "stage/text/Label.h"
#include "stage/ui/RichElementCustomNode.h"
#include "stage/ui/RichElementImage.h"
#include "stage/ui/RichElementText.h"
#include "stage/ui/RichText.h"
#include "scene/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace stage::test {
namespace {

using ui::RichElementCustomNode;
using ui::RichElementImage;
using ui::RichElementText;
using ui::RichText;

const Color3B kInk(10, 20, 30);

bool sameSize(const Size& a, const Size& b) { return a.width == b.width && a.height == b.height; }

// One renderer as laid out: its label text ("" for other nodes) and place.
struct Placed {
    std::string text;
    Vec2 position;
    Size size;
};

class RichTextTest : public DrawingTest {
protected:
    static std::string font() { return SystemFont::systemFontFile(); }

    // A rich text with the box `size` (content adaptation off).
    static RichText* boxed(const Size& size) {
        RichText* rich = RichText::create();
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(size);
        return rich;
    }

    static Node* block(float w, float h) {
        Node* node = Node::create();
        node->setContentSize(Size(w, h));
        return node;
    }

    static void pushText(RichText* rich, const std::string& text, float size = 16) {
        rich->pushBackElement(RichElementText::create(0, kInk, 255, text, font(), size));
    }
    static void pushNode(RichText* rich, Node* node) {
        rich->pushBackElement(RichElementCustomNode::create(0, kInk, 255, node));
    }

    static float textWidth(const std::string& text, float size = 16) {
        return Label::createWithTTF(text, font(), size)->getContentSize().width;
    }

    // The renderers in the container after formatting, in child order.
    static std::vector<Placed> layOut(RichText* rich) {
        rich->formatText();
        std::vector<Placed> placed;
        for (Node* child : rich->getElementRenderersContainer()->getChildren()) {
            auto* label = dynamic_cast<Label*>(child);
            placed.push_back({label ? label->getString() : std::string(), child->getPosition(), child->getContentSize()});
        }
        return placed;
    }

    // The texts of the labels, one string per line (lines told apart by their y).
    static std::vector<std::string> lines(const std::vector<Placed>& placed) {
        std::vector<std::string> result;
        float y = std::numeric_limits<float>::quiet_NaN();
        for (const Placed& p : placed) {
            if (result.empty() || p.position.y != y) result.emplace_back();
            y = p.position.y;
            result.back() += p.text;
        }
        return result;
    }
};

TEST_F(RichTextTest, AdaptingPutsEverythingInOneLineAndTakesItsSize) {
    RichText* rich = RichText::create();
    pushNode(rich, block(30, 20));
    pushNode(rich, block(40, 24));
    pushNode(rich, block(50, 18));

    const std::vector<Placed> placed = layOut(rich);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].position, Vec2(0, 0));
    EXPECT_EQ(placed[1].position, Vec2(30, 0));
    EXPECT_EQ(placed[2].position, Vec2(70, 0));
    EXPECT_TRUE(sameSize(rich->getContentSize(), Size(120, 24)));
    EXPECT_TRUE(sameSize(rich->getRichTextSize(), Size(120, 24)));
    EXPECT_EQ(rich->getElementRenderersContainer()->getPosition(), Vec2(60, 12));
}

TEST_F(RichTextTest, AdaptingGivesTextItsColourAndOpacity) {
    RichText* rich = RichText::create();
    rich->pushBackElement(RichElementText::create(1, Color3B(200, 0, 0), 128, "Hi", font(), 16));
    const std::vector<Placed> placed = layOut(rich);
    ASSERT_EQ(placed.size(), 1u);
    Node* label = rich->getElementRenderersContainer()->getChildren().at(0);
    EXPECT_EQ(label->getColor(), Color3B(200, 0, 0));
    EXPECT_EQ(label->getOpacity(), 128);
    EXPECT_FLOAT_EQ(rich->getContentSize().width, textWidth("Hi"));
}

// A box 0.65 of the text's width: (int)((1 - 0.35) * 10) = 6 characters on the first line.
TEST_F(RichTextTest, TextWrapsAtTheCharacterCountInProportionToTheWidth) {
    const std::string digits = "0123456789";
    RichText* rich = boxed(Size(textWidth(digits) * 0.65f, 200));
    pushText(rich, digits);

    const std::vector<Placed> placed = layOut(rich);
    EXPECT_EQ(lines(placed), (std::vector<std::string>{"012345", "6789"}));
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].position.x, 0);
    EXPECT_FLOAT_EQ(placed[0].position.y, 200 - placed[0].size.height);
    EXPECT_GT(placed[0].position.y, placed[1].position.y);
}

TEST_F(RichTextTest, LineFeedsStartLinesAndAnEmptyLineGetsABlankLabel) {
    RichText* rich = boxed(Size(300, 200));
    pushText(rich, "a\n\nb");
    // Three lines, the middle one holding the blank label; each line starts at x 0 (the
    // system-font renderer gives a lone space no size, so the empty line is 0 high here).
    const std::vector<Placed> placed = layOut(rich);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].text, "a");
    EXPECT_EQ(placed[1].text, " ");
    EXPECT_EQ(placed[2].text, "b");
    for (const Placed& p : placed) EXPECT_EQ(p.position.x, 0);
    EXPECT_FLOAT_EQ(placed[1].position.y, placed[0].position.y - placed[1].size.height);
    EXPECT_FLOAT_EQ(placed[2].position.y, placed[1].position.y - placed[2].size.height);

    // A text beginning with a line feed leaves the line before it as it was.
    RichText* second = boxed(Size(300, 200));
    pushNode(second, block(10, 10));
    pushText(second, "\nb");
    const std::vector<Placed> after = layOut(second);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].position, Vec2(0, 190));
    EXPECT_EQ(after[1].text, "b");
    EXPECT_EQ(after[1].position.x, 0);
    EXPECT_LT(after[1].position.y, 190);
}

// Lines 20 and 30 high with a vertical space of 5: bottoms 25 and 60 below the top; the
// text size leaves the space out. A node wider than the box stands alone on a line.
TEST_F(RichTextTest, NodesFillLinesThatStackDownWithTheVerticalSpace) {
    RichText* rich = boxed(Size(100, 200));
    rich->setVerticalSpace(5);
    pushNode(rich, block(60, 20));
    pushNode(rich, block(20, 10));
    pushNode(rich, block(80, 30));

    const std::vector<Placed> placed = layOut(rich);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].position, Vec2(0, 175));
    EXPECT_EQ(placed[1].position, Vec2(60, 175));
    EXPECT_EQ(placed[2].position, Vec2(0, 140));
    EXPECT_TRUE(sameSize(rich->getRichTextSize(), Size(100, 50)));
    EXPECT_TRUE(sameSize(rich->getContentSize(), Size(100, 200)));

    RichText* wide = boxed(Size(100, 200));
    pushNode(wide, block(150, 10));
    pushNode(wide, block(10, 10));
    const std::vector<Placed> alone = layOut(wide);
    ASSERT_EQ(alone.size(), 2u);
    EXPECT_EQ(alone[0].position, Vec2(0, 190));  // after an empty first line
    EXPECT_EQ(alone[1].position, Vec2(0, 180));
}

TEST_F(RichTextTest, VerticalSpaceAloneDoesNotLayOutAgain) {
    RichText* rich = boxed(Size(100, 200));
    pushNode(rich, block(60, 20));
    EXPECT_EQ(layOut(rich)[0].position, Vec2(0, 180));
    rich->setVerticalSpace(10);
    EXPECT_EQ(layOut(rich)[0].position, Vec2(0, 180));
    pushNode(rich, block(10, 10));  // something else makes the next layout due
    EXPECT_EQ(layOut(rich)[0].position, Vec2(0, 170));
}

// Not even one character fits a box 0 wide: each line takes one and the text ends.
TEST_F(RichTextTest, ABoxNoWidthPutsOneCharacterPerLine) {
    RichText* rich = boxed(Size(0, 100));
    pushText(rich, "abc");
    EXPECT_EQ(lines(layOut(rich)), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(RichTextTest, WrappingNeverCutsInsideAUtf8Character) {
    const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80" "b\xC3\xB6\xE6\xBC\xA2\xC3\xBC";
    for (float fraction : {0.0f, 0.2f, 0.5f, 0.8f}) {
        SCOPED_TRACE(fraction);
        RichText* rich = boxed(Size(textWidth(text) * fraction, 300));
        pushText(rich, text);
        std::string joined;
        for (const Placed& p : layOut(rich)) {
            EXPECT_GT(StringUtils::getCharacterCountInUTF8String(p.text), 0) << p.text;
            joined += p.text;
        }
        EXPECT_EQ(joined, text);
    }
}

// Control and zero bytes are characters of the run: wrapping carries every byte on.
TEST_F(RichTextTest, WrappingKeepsEveryByteOfTheRun) {
    const std::string text("o]abc\x04\x04\x04\x04 o~wt\x01\0\0\0\0\0\0\0" "e six", 27);
    for (const std::string& fontName : {font(), std::string("Helvetica")}) {
        for (float width : {0.0f, 40.0f, 100.0f}) {
            SCOPED_TRACE(fontName + " " + std::to_string(width));
            RichText* rich = boxed(Size(width, 100));
            rich->pushBackElement(RichElementText::create(0, kInk, 255, text, fontName, 12));
            std::string joined;
            for (const Placed& p : layOut(rich)) joined += p.text;
            EXPECT_EQ(joined, text);
        }
    }
}

// Invalid UTF-8 is never cut: its label stays whole (it shows nothing) and the layout ends.
TEST_F(RichTextTest, InvalidUtf8StandsWholeAndTheLayoutEnds) {
    for (const std::string& text : {std::string("ab\xFF" "cd"), std::string("ab\xE2\x82"), std::string("\x80")}) {
        for (float width : {0.0f, 5.0f, 300.0f}) {
            RichText* rich = boxed(Size(width, 100));
            pushNode(rich, block(10, 10));
            pushText(rich, text);
            const std::vector<Placed> placed = layOut(rich);
            ASSERT_EQ(placed.size(), 2u);
            EXPECT_EQ(placed[1].text, text);
        }
    }
}

TEST_F(RichTextTest, BadElementsContributeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RichText* rich = boxed(Size(100, 100));
    rich->setContentSize(Size(nan, 100));  // ignored: the box stays 100 wide
    rich->setVerticalSpace(nan);           // ignored
    rich->pushBackElement(RichElementImage::create(0, kInk, 255, "missing/none.png"));
    rich->pushBackElement(RichElementText::create(0, kInk, 255, "nan", font(), nan));
    rich->pushBackElement(RichElementText::create(0, kInk, 255, "huge", font(), 1e9f));
    rich->pushBackElement(RichElementCustomNode::create(0, kInk, 255, nullptr));
    Node* owned = block(10, 10);
    Node* owner = Node::create();
    owner->addChild(owned);
    pushNode(rich, owned);  // belongs elsewhere
    Node* odd = block(nan, 10);
    pushNode(rich, odd);
    rich->pushBackElement(nullptr);
    rich->pushBackElement(RichElementText::create(0, kInk, 255, "x", "No Such Font Family", 16));

    const std::vector<Placed> placed = layOut(rich);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].text, "x");  // an unknown family falls back to the default
    EXPECT_EQ(placed[1].position.x, 0);  // the node without a width takes none
    EXPECT_EQ(placed[0].position, Vec2(0, placed[1].position.y));
    EXPECT_EQ(owned->getParent(), owner);
    EXPECT_TRUE(sameSize(rich->getContentSize(), Size(100, 100)));
}

TEST_F(RichTextTest, ElementsAreInsertedAndRemovedWithinTheirRange) {
    RichText* rich = boxed(Size(100, 100));
    Node* a = block(10, 10);
    Node* b = block(20, 10);
    auto* first = RichElementCustomNode::create(1, kInk, 255, a);
    rich->insertElement(first, 0);
    rich->insertElement(RichElementCustomNode::create(2, kInk, 255, b), 0);
    rich->insertElement(RichElementCustomNode::create(3, kInk, 255, block(5, 5)), 5);  // refused
    rich->insertElement(nullptr, 0);                                                   // refused
    ASSERT_EQ(rich->getElements().size(), 2);
    EXPECT_EQ(rich->getElements().at(0)->getTag(), 2);
    std::vector<Placed> placed = layOut(rich);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].position, Vec2(20, 90));

    rich->removeElement(7);  // refused
    rich->removeElement(0);
    placed = layOut(rich);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].position, Vec2(0, 90));
    rich->removeElement(first);
    EXPECT_TRUE(layOut(rich).empty());
    EXPECT_EQ(a->getParent(), nullptr);
}

// A red node in the middle of the 16 x 16 surface: drawn while enabled, not at all while
// disabled.
TEST_F(RichTextTest, ADisabledRichTextIsNotDrawn) {
    const Pixel red{255, 0, 0, 255};
    RichText* rich = boxed(Size(16, 16));
    rich->setPosition(Vec2(8, 8));
    rich->pushBackElement(RichElementCustomNode::create(0, Color3B::WHITE, 255,
                                                        LayerColor::create(Color4B(255, 0, 0, 255), 8, 8)));
    drawOn(rich);
    EXPECT_EQ(countNear(red), 64);
    EXPECT_TRUE(PixelNear(readPixel(4, 12), red));  // top-left quarter: the first line

    rich->setEnabled(false);
    rich->pushBackElement(RichElementCustomNode::create(0, Color3B::WHITE, 255, block(1, 1)));
    drawOn(rich);
    EXPECT_EQ(countNear(red), 0);
    EXPECT_EQ(rich->getElementRenderersContainer()->getChildrenCount(), 1);  // not formatted either
}

}  // namespace
}  // namespace stage::test
