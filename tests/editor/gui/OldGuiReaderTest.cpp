/*
 * Reads UI files that carry no "version" member and checks the widgets that come back, using the
 * JSON form alone. The tests build a tree text, readOld wraps it, writes it to the temporary
 * folder and reads it, and child<W> picks out the widgets to compare. Images have to be in that
 * folder before the read, since the nodes name them by bare file name. Two tests change state that
 * the whole process shares, the sprite frame cache and the director's content scale factor, and
 * put it back themselves.
 */
#include <string>

#include "GuiReadSupport.h"
#include "stage/scene/SpriteFrameCache.h"
#include "stage/scene/Director.h"
#include "stage/ui/Button.h"
#include "stage/ui/ImageView.h"
#include "stage/ui/Layout.h"
#include "stage/ui/LoadingBar.h"
#include "stage/ui/ScrollView.h"
#include "stage/ui/Slider.h"
#include "stage/ui/Text.h"
#include "stage/ui/TextAtlas.h"
#include "stage/ui/TextBMFont.h"
#include "stage/ui/TextField.h"

namespace stage::test {
namespace {

// A UI file of the old generation (no version) around one widget tree.
std::string oldGuiFile(const std::string& tree) { return "{\"designWidth\":320,\"designHeight\":240,\"widgetTree\":" + tree + "}"; }

class OldGuiReaderTest : public GuiReaderTest {
protected:
    // `name` becomes the file name, so trees read under different names in one test do not
    // overwrite each other.
    ui::Widget* readOld(const std::string& tree, const std::string& name = "old") {
        return read(GuiForm::Json, oldGuiFile(tree), name);
    }
    // Gives null for a null root, for an index past the end and for a child of another class, so
    // one ASSERT_NE in the caller covers all three. The count is compared first so that at(i) is
    // not reached with an index past the end.
    template <class W>
    W* child(ui::Widget* root, int i = 0) {
        if (root == nullptr || root->getChildrenCount() <= i) return nullptr;
        return dynamic_cast<W*>(root->getChildren().at(i));
    }
    // The size is free so that a test can tell from a widget's size which image it took. A failing
    // ASSERT_NE leaves this helper but not the test that called it.
    void writeImage(const std::string& name, int w, int h) {
        Image* image = makeTestImage(w, h, [](int, int) { return Color4B(255, 255, 255, 255); });
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->saveToFile(dir.file(name), false));
        image->release();
    }
};

TEST_F(OldGuiReaderTest, APanelWithAButtonAtItsExactPosition) {
    // With an anchor of 0.5 on a 100 x 40 panel, a correction for the anchor would move the child
    // by (50, 20). Getting exactly (10, 20) back shows that none is applied.
    ui::Widget* root = readOld(guiNode("Panel", "\"width\":100,\"height\":40,\"anchorPointX\":0.5,\"anchorPointY\":0.5",
                                       guiNode("Button", "\"x\":10,\"y\":20,\"text\":\"Go\",\"fontSize\":9")));
    auto* panel = dynamic_cast<ui::Layout*>(root);
    ASSERT_NE(panel, nullptr);
    auto* button = child<ui::Button>(root);
    ASSERT_NE(button, nullptr);
    // No anchor offset: the old reader places children as stored.
    EXPECT_EQ(button->getPosition(), Vec2(10, 20));
    EXPECT_EQ(button->getTitleText(), "Go");
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 9);
    EXPECT_EQ(button->getTitleColor(), Color3B(255, 255, 255));
    // Options without "name" name the widget "default"; colour components default to 255.
    EXPECT_EQ(button->getName(), "default");
    EXPECT_EQ(button->getColor(), Color3B(255, 255, 255));
}

TEST_F(OldGuiReaderTest, TheClassTableMakesItsWidgets) {
    // A lambda without captures converts to a plain function pointer, so each row carries its own
    // type check. dynamic_cast accepts subclasses too: a row proves that the widget can be used as
    // the type, not that it is exactly that class.
    struct Case {
        const char* className;
        bool (*is)(ui::Widget*);
    } cases[] = {
        {"TextButton", [](ui::Widget* w) { return dynamic_cast<ui::Button*>(w) != nullptr; }},
        {"DragPanel", [](ui::Widget* w) { return dynamic_cast<ui::ScrollView*>(w) != nullptr; }},
        {"TextArea", [](ui::Widget* w) { return dynamic_cast<ui::Text*>(w) != nullptr; }},
        {"Label", [](ui::Widget* w) { return dynamic_cast<ui::Text*>(w) != nullptr; }},
        {"LabelAtlas", [](ui::Widget* w) { return dynamic_cast<ui::TextAtlas*>(w) != nullptr; }},
        {"LabelBMFont", [](ui::Widget* w) { return dynamic_cast<ui::TextBMFont*>(w) != nullptr; }},
        {"LoadingBar", [](ui::Widget* w) { return dynamic_cast<ui::LoadingBar*>(w) != nullptr; }},
        {"Slider", [](ui::Widget* w) { return dynamic_cast<ui::Slider*>(w) != nullptr; }},
        {"TextField", [](ui::Widget* w) { return dynamic_cast<ui::TextField*>(w) != nullptr; }},
        {"ImageView", [](ui::Widget* w) { return dynamic_cast<ui::ImageView*>(w) != nullptr; }},
    };
    std::string children;
    // The nodes go in by table order, which is what lets child i be checked against cases[i]
    // below.
    for (const Case& c : cases) children += (children.empty() ? "" : ",") + guiNode(c.className, "\"x\":1");
    // Unknown classes (also with children) and a lower-case name give no widget.
    children += "," + guiNode("Mystery", "", guiNode("Button", "")) + "," + guiNode("button", "");
    ui::Widget* root = readOld(guiNode("Panel", "\"width\":4,\"height\":4", children));
    ASSERT_NE(root, nullptr);
    // Twelve nodes went in for ten rows. The count shows that the last two were dropped and that
    // the Button inside "Mystery" was not moved up to the panel.
    ASSERT_EQ(root->getChildrenCount(), sizeof(cases) / sizeof(cases[0]));
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        auto* w = child<ui::Widget>(root, int(i));
        // A null widget fails here without a crash, because dynamic_cast of null is null.
        EXPECT_TRUE(cases[i].is(w)) << cases[i].className;
    }
}

TEST_F(OldGuiReaderTest, MergedTexturesAreSpriteFrames) {
    writeImage("sheet.png", 8, 8);
    // The frame is 6 x 4 while the file of the same name is 3 x 3, so the size alone tells which
    // of the two a button took.
    SpriteFrame* frame = SpriteFrame::create(dir.file("sheet.png"), Rect(0, 0, 6, 4));
    ASSERT_NE(frame, nullptr);
    SpriteFrameCache::getInstance()->addSpriteFrame(frame, "btn_normal.png");
    writeImage("btn_normal.png", 3, 3);  // a file of the same name beside the UI file
    // Both buttons name the same texture and differ in "useMergedTexture": with it the name is
    // looked up among the sprite frames, without it the name is a file in the UI file's folder.
    ui::Widget* root = readOld(guiNode(
        "Panel", "",
        guiNode("Button", "\"useMergedTexture\":true,\"normal\":\"btn_normal.png\",\"pressed\":\"\"") + "," +
            guiNode("Button", "\"normal\":\"btn_normal.png\"")));
    auto* merged = child<ui::Button>(root, 0);
    auto* local = child<ui::Button>(root, 1);
    ASSERT_NE(merged, nullptr);
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(merged->getVirtualRendererSize().equals(Size(6, 4)));
    EXPECT_TRUE(local->getVirtualRendererSize().equals(Size(3, 3)));
    // The cache outlives this test, so a frame left in it could be found by a later test that asks
    // for the same name.
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("btn_normal.png");
}

TEST_F(OldGuiReaderTest, CharacterMapCellsFollowTheContentScaleFactor) {
    writeImage("digits.png", 240, 32);
    Director* director = Director::getInstance();
    const float before = director->getContentScaleFactor();
    // The factor stays at 2 for the read and for both reference labels, so the three sizes are
    // measured under the same conditions.
    director->setContentScaleFactor(2);
    ui::Widget* root = readOld(guiNode(
        "Panel", "",
        guiNode("LabelAtlas", "\"stringValue\":\"12\",\"charMapFile\":\"digits.png\",\"itemWidth\":24,"
                              "\"itemHeight\":32,\"startCharMap\":\"0\"") +
            "," + guiNode("LabelAtlas", "\"stringValue\":\"12\",\"charMapFile\":\"digits.png\",\"itemWidth\":24")));
    auto* atlas = child<ui::TextAtlas>(root, 0);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getString(), "12");
    // The cells are 12 x 16 (from 24 x 32 at factor 2): as a label made with 12 x 16.
    ui::TextAtlas* half = ui::TextAtlas::create("12", dir.file("digits.png"), 12, 16, "0");
    ui::TextAtlas* full = ui::TextAtlas::create("12", dir.file("digits.png"), 24, 32, "0");
    director->setContentScaleFactor(before);
    ASSERT_NE(half, nullptr);
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(atlas->getVirtualRendererSize().equals(half->getVirtualRendererSize()));
    // Guards the check above: if the two reference labels had the same size, cells that were never
    // divided would pass as well.
    EXPECT_FALSE(atlas->getVirtualRendererSize().equals(full->getVirtualRendererSize()));
    // This label has no "itemHeight" and no "startCharMap". Its string is then not taken over
    // either, although it is stored.
    auto* incomplete = child<ui::TextAtlas>(root, 1);
    ASSERT_NE(incomplete, nullptr);
    EXPECT_EQ(incomplete->getString(), "");
}

TEST_F(OldGuiReaderTest, PerClassKeysAndAbsentStrings) {
    ui::Widget* root = readOld(guiNode(
        "Panel", "\"bgColorR\":9,\"colorType\":1,\"bgColorOpacity\":300,\"clipAble\":true",
        guiNode("Label", "\"fontSize\":7,\"areaWidth\":20") + "," +
            guiNode("TextField", "\"passwordEnable\":true,\"maxLengthEnable\":true") + "," +
            guiNode("LoadingBar", "\"direction\":1") + "," +
            guiNode("DragPanel", "\"innerWidth\":50,\"innerHeight\":60,\"direction\":2.7,\"bounceEnable\":true,"
                                 "\"width\":10,\"height\":10") +
            "," + guiNode("LabelBMFont", "") + "," + guiNode("Slider", "\"percent\":30,\"opacity\":128")));
    auto* panel = dynamic_cast<ui::Layout*>(root);
    ASSERT_NE(panel, nullptr);
    // Only the red part is stored. The absent parts of a background colour read as 0, unlike a
    // widget's own colour, whose absent parts read as 255.
    EXPECT_EQ(panel->getBackGroundColor(), Color3B(9, 0, 0));
    EXPECT_EQ(panel->getBackGroundColorType(), ui::Layout::BackGroundColorType::SOLID);
    // The opacity wraps to a byte and is not limited to 255: 300 & 0xff is 44.
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 300 & 0xff);
    EXPECT_TRUE(panel->isClippingEnabled());
    auto* label = child<ui::Text>(root, 0);
    ASSERT_NE(label, nullptr);
    // An absent text stays empty here, where a JSON file with a version would fill in "Text
    // Label".
    EXPECT_EQ(label->getString(), "");
    EXPECT_EQ(label->getFontSize(), 7);
    // "areaWidth" without "areaHeight" does not set a text area.
    EXPECT_TRUE(label->getTextAreaSize().equals(Size::ZERO));
    auto* field = child<ui::TextField>(root, 1);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getStringValue(), "");
    EXPECT_TRUE(field->isPasswordEnabled());
    // The limit is switched on without a number, which gives a limit of 0 and not the 10 that a
    // JSON file with a version gets.
    EXPECT_EQ(field->getMaxLength(), 0);
    auto* bar = child<ui::LoadingBar>(root, 2);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getDirection(), ui::LoadingBar::Direction::RIGHT);
    auto* drag = child<ui::ScrollView>(root, 3);
    ASSERT_NE(drag, nullptr);
    // The stored 2.7 is no whole number and still has to come out as a valid direction.
    EXPECT_EQ(drag->getDirection(), ui::ScrollView::Direction::HORIZONTAL);
    EXPECT_TRUE(drag->isBounceEnabled());
    EXPECT_TRUE(drag->getInnerContainerSize().equals(Size(50, 60)));
    auto* font = child<ui::TextBMFont>(root, 4);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getString(), "");
    auto* slider = child<ui::Slider>(root, 5);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getPercent(), 30);
    EXPECT_EQ(slider->getOpacity(), 128);
}

TEST_F(OldGuiReaderTest, DeepAndDamagedOldTreesReadSafely) {
    std::string deep = guiNode("Panel", "");
    // Each pass wraps the tree so far in one more panel, which makes 301 nested panels. The check
    // asks for the outermost widget and says nothing about how many levels are kept.
    for (int i = 0; i < 300; ++i) deep = guiNode("Panel", "\"width\":1", deep);
    EXPECT_NE(readOld(deep, "deep"), nullptr);
    // Values of the wrong type and numbers out of range. 1e30 does not fit an int, and C++ leaves
    // a direct conversion of such a value undefined.
    const char* bad[] = {
        "{\"classname\":\"Panel\",\"options\":7,\"children\":\"x\"}",
        "{\"classname\":\"Button\",\"options\":{\"normal\":5,\"text\":null,\"fontName\":[],\"scale9Enable\":true}}",
        "{\"classname\":\"LabelAtlas\",\"options\":{\"stringValue\":1,\"charMapFile\":\"x.png\",\"itemWidth\":1e30,"
        "\"itemHeight\":-5,\"startCharMap\":{}}}",
        "{\"classname\":\"ScrollView\",\"options\":{\"direction\":1e30,\"innerWidth\":1e38,\"colorType\":-4}}",
        "{\"classname\":7}",
    };
    int n = 0;
    for (const char* tree : bad) {
        ui::Widget* w = readOld(tree, "bad" + std::to_string(n++));
        // n was already raised while the file name was built, so it counts from 1 here. The fifth
        // tree, whose class name is a number, has to give null; the four before it still give a
        // widget despite their bad options.
        EXPECT_EQ(w != nullptr, n != 5) << tree;
    }
}

}  // namespace
}  // namespace stage::test
