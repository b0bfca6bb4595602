#include "LabelTestSupport.h"

#include "stage/scene/Menu.h"
#include "stage/scene/MenuItemImage.h"
#include "stage/scene/Scene.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/text/Label.h"
#include "stage/text/MenuItemFont.h"
#include "stage/text/MenuItemLabel.h"
#include "support/DirectorHarness.h"
#include "scene/TestTexture.h"

#include <gtest/gtest.h>

#include <string>

namespace stage::test {
namespace {

// ---- zoom and colour (any node can be the label) ----

class MenuItemLabelZoomTest : public WindowedDirectorTest {
protected:
    void SetUp() override {
        WindowedDirectorTest::SetUp();
        scene = Scene::create();
        DirectorHarness::runAndEnter(scene);
        content = Node::create();
        content->setContentSize(Size(20, 10));
        item = MenuItemLabel::create(content);
        scene->addChild(item);
    }
    // Runs the actions for a little over `seconds`.
    static void play(float seconds) {
        for (float t = 0; t < seconds + 0.02f; t += 0.016f) DirectorHarness::frame(16000);
    }

    Scene* scene = nullptr;
    Node* content = nullptr;
    MenuItemLabel* item = nullptr;
};

TEST_F(MenuItemLabelZoomTest, SelectionZoomsAndActivationResetsAtOnce) {
    EXPECT_EQ(item->getLabel(), content);
    EXPECT_EQ(content->getAnchorPoint(), Vec2::ZERO);
    EXPECT_TRUE(item->getContentSize().equals(Size(20, 10)));

    item->setScale(2);
    item->selected();
    ASSERT_NE(item->getActionByTag(MenuItem::kZoomActionTag), nullptr);
    play(0.1f);
    EXPECT_FLOAT_EQ(item->getScale(), 2.4f);
    item->unselected();
    play(0.1f);
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);

    // Selected again while the zoom back is still running: the zoom starts over from
    // the remembered scale, not from where the running one got to.
    item->selected();
    play(0.1f);
    item->unselected();
    DirectorHarness::frame(16000);
    DirectorHarness::frame(16000);
    item->selected();
    play(0.1f);
    EXPECT_FLOAT_EQ(item->getScale(), 2.4f);

    // Activation drops the zoom at once.
    item->activate();
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);
    EXPECT_EQ(item->getActionByTag(MenuItem::kZoomActionTag), nullptr);

    // A disabled item neither zooms nor changes its selection.
    item->unselected();
    play(0.1f);
    item->setEnabled(false);
    item->selected();
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->getActionByTag(MenuItem::kZoomActionTag), nullptr);
}

TEST_F(MenuItemLabelZoomTest, DisabledColourAndBack) {
    item->setColor(Color3B(255, 0, 0));
    item->setEnabled(false);
    EXPECT_EQ(item->getColor(), Color3B(126, 126, 126));
    EXPECT_EQ(content->getDisplayedColor(), Color3B(126, 126, 126));
    item->setEnabled(false);  // no change: the backup stays red
    item->setEnabled(true);
    EXPECT_EQ(item->getColor(), Color3B(255, 0, 0));
    item->setDisabledColor(Color3B(1, 2, 3));
    item->setEnabled(false);
    EXPECT_EQ(item->getColor(), Color3B(1, 2, 3));
}

TEST_F(MenuItemLabelZoomTest, LabelReplacement) {
    Node* other = Node::create();
    other->setContentSize(Size(7, 8));
    item->setLabel(other);
    EXPECT_EQ(content->getParent(), nullptr);
    EXPECT_EQ(item->getChildrenCount(), 1);
    EXPECT_TRUE(item->getContentSize().equals(Size(7, 8)));
    item->setLabel(other);  // the same label: nothing
    EXPECT_EQ(item->getChildrenCount(), 1);
    // A label with a parent elsewhere is refused.
    Node* elsewhere = Node::create();
    scene->addChild(elsewhere);
    item->setLabel(elsewhere);
    EXPECT_EQ(item->getLabel(), other);
    EXPECT_EQ(elsewhere->getParent(), scene);
    // A label that is not text ignores new text.
    item->setString("ignored");
    EXPECT_TRUE(item->getContentSize().equals(Size(7, 8)));
}

// ---- text labels ----

class MenuItemLabelTextTest : public LabelGLTest {};

TEST_F(MenuItemLabelTextTest, TextLabelsTakeNewTextAndTheItemItsSize) {
    Label* label = Label::createWithBMFont("fonts/layout.fnt", "a");
    ASSERT_NE(label, nullptr);
    MenuItemLabel* item = MenuItemLabel::create(label);
    const Size one = item->getContentSize();
    EXPECT_TRUE(one.equals(label->getContentSize()));
    item->setString("aW");
    EXPECT_EQ(label->getString(), "aW");
    EXPECT_TRUE(item->getContentSize().equals(label->getContentSize()));
    EXPECT_GT(item->getContentSize().width, one.width);
}

TEST_F(MenuItemLabelTextTest, FontItemsTakeTheClassDefaults) {
    EXPECT_EQ(MenuItemFont::getFontName(), "Marker Felt");
    EXPECT_EQ(MenuItemFont::getFontSize(), 32);
    MenuItemFont* first = MenuItemFont::create("Play");
    ASSERT_NE(first, nullptr);
    auto* label = dynamic_cast<Label*>(first->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Play");
    EXPECT_EQ(label->getSystemFontName(), "Marker Felt");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 32);
    EXPECT_EQ(first->getFontNameObj(), "Marker Felt");
    EXPECT_EQ(first->getFontSizeObj(), 32);
    EXPECT_TRUE(first->getContentSize().equals(label->getContentSize()));

    MenuItemFont::setFontName("DejaVu Sans");
    MenuItemFont::setFontSize(12);
    MenuItemFont* second = MenuItemFont::create("Quit");
    EXPECT_EQ(second->getFontNameObj(), "DejaVu Sans");
    EXPECT_EQ(second->getFontSizeObj(), 12);
    EXPECT_EQ(first->getFontSizeObj(), 32);
    MenuItemFont::setFontName("Marker Felt");
    MenuItemFont::setFontSize(32);

    const float tall = first->getContentSize().height;
    first->setFontSizeObj(10);
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 10);
    EXPECT_TRUE(first->getContentSize().equals(label->getContentSize()));
    EXPECT_LT(first->getContentSize().height, tall);
    first->setFontNameObj("DejaVu Sans Mono");
    EXPECT_EQ(label->getSystemFontName(), "DejaVu Sans Mono");
    EXPECT_TRUE(first->getContentSize().equals(label->getContentSize()));

    // A font item whose label was replaced by a plain node keeps the values only.
    first->setLabel(Node::create());
    first->setFontSizeObj(40);
    EXPECT_EQ(first->getFontSizeObj(), 40);
}

// A menu of a label item and an image item, drawn: the label's glyph and the image show,
// and a disabled label item shows its glyph tinted by the disabled colour.
TEST_F(MenuItemLabelTextTest, MenuOfLabelAndImageItemsDraws) {
    Label* label = Label::createWithBMFont("fonts/layout.fnt", "a");
    ASSERT_NE(label, nullptr);
    MenuItemLabel* text = MenuItemLabel::create(label);
    MenuItemImage* image = MenuItemImage::create();
    image->setNormalSpriteFrame(
        SpriteFrame::createWithTexture(makeTestTexture(4, 4, [](int, int) { return Color4B(0, 0, 255, 255); }),
                                       Rect(0, 0, 4, 4)));
    Menu* menu = Menu::create(text, image, nullptr);
    menu->setPosition(Vec2::ZERO);
    // The label's lower-left corner at (0, -6): its glyph cell covers x 1..9, y 2..12.
    const Size size = text->getContentSize();
    text->setPosition(Vec2(size.width / 2, size.height / 2 - 6));
    image->setPosition(Vec2(13, 8));  // covers 11..15, 6..10

    const Pixel red{255, 0, 0, 255};
    const Pixel blue{0, 0, 255, 255};
    const Pixel clear{0, 0, 0, 0};
    drawFrame(menu);
    EXPECT_TRUE(PixelNear(readPixel(4, 7), red));
    EXPECT_TRUE(PixelNear(readPixel(13, 8), blue));
    EXPECT_TRUE(PixelNear(readPixel(13, 12), clear));
    EXPECT_TRUE(PixelNear(readPixel(4, 0), clear));

    text->setEnabled(false);
    drawFrame(menu);
    EXPECT_TRUE(PixelNear(readPixel(4, 7), Pixel{126, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(13, 8), blue));
}

}  // namespace
}  // namespace stage::test
