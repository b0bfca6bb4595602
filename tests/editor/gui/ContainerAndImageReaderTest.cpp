/*
 * Checks that the options of a widget node in an editor UI file arrive as properties of the image,
 * panel, scroll view, list, button, loading bar or check box built from it. Each test writes a
 * node as JSON text with guiNode, has it read in the form under test, and queries the resulting
 * widget through its getters. Where the two forms treat absent or malformed keys differently,
 * json() picks the expected value. ASSERT_NE stops a test before a null widget is dereferenced.
 */
#include <string>

#include "GuiReadSupport.h"
#include "stage/ui/Button.h"
#include "stage/ui/CheckBox.h"
#include "stage/ui/ImageView.h"
#include "stage/ui/Layout.h"
#include "stage/ui/ListView.h"
#include "stage/ui/LoadingBar.h"
#include "stage/ui/ScrollView.h"
#include "stage/ui/PageView.h"

namespace stage::test {
namespace {

// A TEST_P body runs only for the values listed here, so every test below runs once as JSON and
// once packed, with the form's name in the test name.
INSTANTIATE_TEST_SUITE_P(Forms, GuiWidgetReaderTest, ::testing::Values(GuiForm::Json, GuiForm::Csb),
                         guiFormTestName);

TEST_P(GuiWidgetReaderTest, ImageViewTexturesComeFromTheFilesFolder) {
    writeImage("img.png");
    // The path has no folder, so the 8 x 8 size can only appear if the reader finds the picture
    // that writeImage has just stored.
    auto* image = only<ui::ImageView>(
        guiNode("ImageView", "\"fileNameData\":{\"path\":\"img.png\",\"plist\":\"\",\"resourceType\":0}"));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->getVirtualRendererSize().equals(Size(8, 8)));
    EXPECT_TRUE(image->getContentSize().equals(Size(8, 8)));
}

TEST_P(GuiWidgetReaderTest, ImageViewScale9DefaultsByForm) {
    // JSON: 80 x 80 with insets (0, 0, 1, 1); packed: absent keys leave size and insets.
    auto* image = only<ui::ImageView>(guiNode("ImageView", "\"ignoreSize\":false,\"scale9Enable\":true"));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isScale9Enabled());
    if (json()) {
        EXPECT_TRUE(image->getContentSize().equals(Size(80, 80)));
        EXPECT_TRUE(image->getCapInsets().equals(Rect(0, 0, 1, 1)));
    } else {
        EXPECT_TRUE(image->getContentSize().equals(Size::ZERO));
        EXPECT_TRUE(image->getCapInsets().equals(Rect::ZERO));
    }
    // With size and insets given, the forms agree, so there is no json() branch: the differences
    // above concern absent keys only.
    auto* given = only<ui::ImageView>(
        guiNode("ImageView",
                "\"ignoreSize\":false,\"scale9Enable\":true,\"scale9Width\":30,\"scale9Height\":20,"
                "\"capInsetsX\":2,\"capInsetsY\":3,\"capInsetsWidth\":4,\"capInsetsHeight\":5"),
        "given");
    ASSERT_NE(given, nullptr);
    EXPECT_TRUE(given->getContentSize().equals(Size(30, 20)));
    EXPECT_TRUE(given->getCapInsets().equals(Rect(2, 3, 4, 5)));
}

TEST_P(GuiWidgetReaderTest, ColourOpacityAnchorAndFlipsReachAnImage) {
    // Only some keys of each group are given: green without red and blue, the anchor's y without
    // its x, flipX without flipY. The partner that is left out has to keep its default.
    auto* image = only<ui::ImageView>(guiNode(
        "ImageView",
        "\"colorG\":10,\"opacity\":300,\"anchorPointY\":0.25,\"flipX\":true,\"x\":3,\"y\":4"));
    ASSERT_NE(image, nullptr);
    // JSON: absent colour components are 255; packed: they start white too.
    EXPECT_EQ(image->getColor(), Color3B(255, 10, 255));
    // The opacity is kept in one byte, so 300 wraps to 300 - 256 = 44 instead of being held at
    // 255.
    EXPECT_EQ(image->getOpacity(), 300 & 0xff);
    // The 0.5 is the default anchor x; only y came from the file.
    EXPECT_EQ(image->getAnchorPoint(), Vec2(0.5f, 0.25f));
    EXPECT_TRUE(image->isFlippedX());
    EXPECT_FALSE(image->isFlippedY());
    EXPECT_EQ(image->getPosition(), Vec2(3, 4));
}

// Each node gives nothing but a size, so every background value checked here is a default. In JSON
// that default depends on the class name, while the packed form treats the four kinds alike.
TEST_P(GuiWidgetReaderTest, PanelBackgroundsDefaultByWidgetKindInJson) {
    struct Case {
        const char* className;
        Color3B color;
        // The end colour has a column of its own because of PageView, whose end red is 255 where
        // its plain colour has 150; the other rows repeat their first colour.
        Color3B end;
    } cases[] = {
        {"Panel", {150, 200, 255}, {150, 200, 255}},
        {"PageView", {150, 150, 100}, {255, 150, 100}},
        {"ListView", {150, 150, 255}, {150, 150, 255}},
        {"ScrollView", {255, 150, 100}, {255, 150, 100}},
    };
    for (const Case& c : cases) {
        // Page, list and scroll views are layouts too, so one pointer type serves all four kinds
        // and the same background getters apply.
        auto* panel = only<ui::Layout>(guiNode(c.className, "\"width\":4,\"height\":4"), c.className);
        ASSERT_NE(panel, nullptr) << c.className;
        // The packed form has no such defaults: its pending colours start black.
        EXPECT_EQ(panel->getBackGroundColor(), json() ? c.color : Color3B(0, 0, 0)) << c.className;
        EXPECT_EQ(panel->getBackGroundEndColor(), json() ? c.end : Color3B(0, 0, 0)) << c.className;
        EXPECT_EQ(panel->getBackGroundColorType(),
                  json() ? ui::Layout::BackGroundColorType::SOLID : ui::Layout::BackGroundColorType::NONE);
        EXPECT_EQ(panel->getBackGroundColorOpacity(), json() ? 100 : 255);
    }
}

// Nearly every number is different, so a swapped channel or a start colour stored as the end
// colour shows up. The numeric kinds are pinned as well: colorType 2 has to mean GRADIENT and
// layoutType 2 HORIZONTAL.
TEST_P(GuiWidgetReaderTest, PanelKeysReachThePanel) {
    auto* panel = only<ui::Layout>(guiNode(
        "Panel",
        "\"width\":10,\"height\":12,\"clipAble\":true,\"colorType\":2,\"bgColorR\":1,\"bgColorG\":2,"
        "\"bgColorB\":3,\"bgStartColorR\":4,\"bgStartColorG\":5,\"bgStartColorB\":6,\"bgEndColorR\":7,"
        "\"bgEndColorG\":8,\"bgEndColorB\":9,\"vectorX\":1,\"vectorY\":0,\"bgColorOpacity\":200,"
        "\"layoutType\":2,\"colorR\":20,\"colorG\":30,\"colorB\":40,\"opacity\":90"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->getContentSize().equals(Size(10, 12)));
    EXPECT_TRUE(panel->isClippingEnabled());
    EXPECT_EQ(panel->getBackGroundColorType(), ui::Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(panel->getBackGroundColor(), Color3B(1, 2, 3));
    EXPECT_EQ(panel->getBackGroundStartColor(), Color3B(4, 5, 6));
    EXPECT_EQ(panel->getBackGroundEndColor(), Color3B(7, 8, 9));
    EXPECT_EQ(panel->getBackGroundColorVector(), Vec2(1, 0));
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 200);
    EXPECT_EQ(panel->getLayoutType(), ui::Layout::Type::HORIZONTAL);
    // The plain colour and opacity keys act twice, on the background image and on the panel itself
    // (below), while bgColorOpacity stays separate at 200.
    EXPECT_EQ(panel->getBackGroundImageColor(), Color3B(20, 30, 40));
    EXPECT_EQ(panel->getBackGroundImageOpacity(), 90);
    EXPECT_EQ(panel->getColor(), Color3B(20, 30, 40));
    EXPECT_EQ(panel->getOpacity(), 90);
}

TEST_P(GuiWidgetReaderTest, AdaptScreenSizesAPanelToTheWindowAndOnlyThatPanel) {
    // Three siblings in one parent: "a" also gives 3 x 3, which adaptScreen has to override, "b"
    // has its own size without the flag, and "c" has neither.
    const std::string nodes = guiNode("Panel", "\"name\":\"a\",\"adaptScreen\":true,\"width\":3,\"height\":3") +
                              "," + guiNode("Panel", "\"name\":\"b\",\"width\":5,\"height\":6") + "," +
                              guiNode("Panel", "\"name\":\"c\"");
    ui::Widget* root = read(GetParam(), guiFile(guiNode("Panel", "", nodes)));
    ASSERT_NE(root, nullptr);
    // A missing child gives (-1, -1), a size no case expects, so the check fails with a normal
    // message instead of dereferencing null.
    auto size = [root](const char* name) {
        auto* w = dynamic_cast<ui::Widget*>(root->getChildByName(name));
        return w != nullptr ? w->getContentSize() : Size(-1, -1);
    };
    EXPECT_TRUE(size("a").equals(Size(kWidth, kHeight)));
    EXPECT_TRUE(size("b").equals(Size(5, 6)));
    EXPECT_TRUE(size("c").equals(Size::ZERO));
}

TEST_P(GuiWidgetReaderTest, APanelReadFromAFileDrawsItsBackground) {
    // The two panels stack inside a 16 x 16 parent: the solid one covers rows 0 to 7, the gradient
    // rows 8 to 15. That is why the samples below are taken at rows 4 and 12, in the middle of
    // each band.
    const std::string solid =
        guiNode("Panel", "\"width\":16,\"height\":8,\"colorType\":1,\"bgColorR\":255,\"bgColorG\":0,\"bgColorB\":0,"
                         "\"bgColorOpacity\":255");
    const std::string gradient = guiNode(
        "Panel", "\"y\":8,\"width\":16,\"height\":8,\"colorType\":2,\"bgStartColorR\":0,\"bgStartColorG\":255,"
                 "\"bgStartColorB\":0,\"bgEndColorR\":0,\"bgEndColorG\":0,\"bgEndColorB\":255,\"vectorX\":1,"
                 "\"vectorY\":0,\"bgColorOpacity\":255");
    ui::Widget* root = read(GetParam(), guiFile(guiNode("Panel", "\"width\":16,\"height\":16", solid + "," + gradient)));
    ASSERT_NE(root, nullptr);
    drawOn(root);
    EXPECT_TRUE(PixelNear(readPixel(8, 4), Pixel{255, 0, 0, 255}, 8));
    // Along the vector (1, 0): green on the left, blue on the right.
    const Pixel left = readPixel(0, 12);
    const Pixel right = readPixel(15, 12);
    // A linear blend gives about 255 * (1 - 0.5 / 16) = 247 in the outermost column, so a limit of
    // 200 leaves room for rounding but still fails if the ends are swapped or the vector is
    // ignored.
    EXPECT_GT(left[1], 200) << int(left[1]);
    EXPECT_GT(right[2], 200) << int(right[2]);
}

TEST_P(GuiWidgetReaderTest, ScrollAndListDirectionsByForm) {
    // Each row holds one expected direction per form, since the forms differ both in their
    // defaults and in how they read a number. The fraction 2.7 is cut to 2, HORIZONTAL; rounding
    // it would give 3, BOTH.
    struct Case {
        const char* className;
        const char* options;
        ui::ScrollView::Direction json;
        ui::ScrollView::Direction csb;
    } cases[] = {
        // JSON: a scroll view ends vertical, a list view horizontal; packed: unchanged.
        {"ScrollView", "", ui::ScrollView::Direction::VERTICAL, ui::ScrollView::Direction::VERTICAL},
        {"ListView", "", ui::ScrollView::Direction::HORIZONTAL, ui::ScrollView::Direction::VERTICAL},
        {"ListView", "\"direction\":2.7", ui::ScrollView::Direction::HORIZONTAL, ui::ScrollView::Direction::HORIZONTAL},
        {"ScrollView", "\"direction\":3", ui::ScrollView::Direction::BOTH, ui::ScrollView::Direction::BOTH},
        // Out of range in JSON; the packed text "1e30" reads as the integer 1.
        {"ScrollView", "\"direction\":1e30", ui::ScrollView::Direction::NONE, ui::ScrollView::Direction::VERTICAL},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The comma is added only when the case has options of its own; otherwise the object would
        // end in a stray comma and would not be valid JSON.
        const std::string options = std::string("\"width\":8,\"height\":8") + (c.options[0] ? "," : "") + c.options;
        auto* scroll = only<ui::ScrollView>(guiNode(c.className, options), "scroll" + std::to_string(n++));
        ASSERT_NE(scroll, nullptr) << c.className << " " << c.options;
        EXPECT_EQ(scroll->getDirection(), json() ? c.json : c.csb) << c.className << " " << c.options;
    }
}

TEST_P(GuiWidgetReaderTest, ScrollAndListKeysReachTheirWidgets) {
    auto* list = only<ui::ListView>(guiNode(
        "ListView", "\"width\":8,\"height\":8,\"innerWidth\":30,\"innerHeight\":40,\"bounceEnable\":true,"
                    "\"gravity\":5,\"itemMargin\":3"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isBounceEnabled());
    // Gravity is stored as a number in the file, and 5 has to come out as CENTER_VERTICAL.
    EXPECT_EQ(list->getGravity(), ui::ListView::Gravity::CENTER_VERTICAL);
    EXPECT_FLOAT_EQ(list->getItemsMargin(), 3);
    // This view gives no inner size, so what the next check sees is the form's default after the
    // scroll view has applied its own minimum of 8 x 8.
    auto* scroll = only<ui::ScrollView>(guiNode("ScrollView", "\"width\":8,\"height\":8"), "plain");
    ASSERT_NE(scroll, nullptr);
    // JSON asks for 200 x 200 when absent, packed for 0 x 0 (raised to the view's own size).
    EXPECT_TRUE(scroll->getInnerContainerSize().equals(json() ? Size(200, 200) : Size(8, 8)));
}

TEST_P(GuiWidgetReaderTest, ButtonTitleDefaultsByForm) {
    auto* plain = only<ui::Button>(guiNode("Button", "\"x\":4"));
    ASSERT_NE(plain, nullptr);
    // A button made in code supplies the expected values for the packed form, so the test follows
    // the class's own defaults instead of repeating them.
    ui::Button* made = ui::Button::create();
    // JSON: the editor's font at 14 and a white title; packed: the button's own values.
    EXPECT_EQ(plain->getTitleFontName(), json() ? "微软雅黑" : made->getTitleFontName());
    EXPECT_FLOAT_EQ(plain->getTitleFontSize(), json() ? 14 : made->getTitleFontSize());
    EXPECT_EQ(plain->getTitleColor(), Color3B(255, 255, 255));
    // Only x is given; the absent y counts as 0.
    EXPECT_EQ(plain->getPosition(), Vec2(4, 0));

    auto* titled = only<ui::Button>(
        guiNode("Button", "\"text\":\"Go\",\"textColorR\":10,\"textColorG\":20,\"textColorB\":300,"
                          "\"fontSize\":20,\"fontName\":\"Sans\",\"scale9Enable\":true,\"scale9Width\":40,"
                          "\"scale9Height\":30,\"capInsetsX\":1,\"capInsetsY\":2,\"capInsetsWidth\":3,"
                          "\"capInsetsHeight\":4"),
        "titled");
    ASSERT_NE(titled, nullptr);
    EXPECT_EQ(titled->getTitleText(), "Go");
    // Colour components wrap to a byte like opacity does: 300 becomes 44.
    EXPECT_EQ(titled->getTitleColor(), Color3B(10, 20, 300 & 0xff));
    EXPECT_FLOAT_EQ(titled->getTitleFontSize(), 20);
    EXPECT_EQ(titled->getTitleFontName(), "Sans");
    EXPECT_TRUE(titled->isScale9Enabled());
    // The size comes from scale9Width and scale9Height, as the node has no width or height.
    EXPECT_TRUE(titled->getContentSize().equals(Size(40, 30)));
}

TEST_P(GuiWidgetReaderTest, LoadingBarKeysAndDefaults) {
    // The last row has a percent that is text and a direction that is out of range. JSON falls
    // back to its default of 100, while the packed form reads the text as the number 0; in both,
    // direction 9 ends as LEFT.
    struct Case {
        const char* options;
        float percent;
        ui::LoadingBar::Direction direction;
    } cases[] = {
        {"", 100, ui::LoadingBar::Direction::LEFT},
        {"\"percent\":40,\"direction\":1", 40, ui::LoadingBar::Direction::RIGHT},
        {"\"percent\":\"x\",\"direction\":9", GetParam() == GuiForm::Json ? 100.0f : 0.0f,
         ui::LoadingBar::Direction::LEFT},
    };
    // A bar keeps its percent only with a texture to crop.
    writeImage("bar.png");
    int n = 0;
    for (const Case& c : cases) {
        // With ignoreSize false the bar has to stay 20 x 5 instead of taking the size of its
        // texture.
        const std::string options = std::string("\"ignoreSize\":false,\"width\":20,\"height\":5,"
                                                "\"textureData\":{\"path\":\"bar.png\",\"plist\":\"\","
                                                "\"resourceType\":0}") +
                                    (c.options[0] ? "," : "") + c.options;
        auto* bar = only<ui::LoadingBar>(guiNode("LoadingBar", options), "bar" + std::to_string(n++));
        ASSERT_NE(bar, nullptr) << c.options;
        EXPECT_FLOAT_EQ(bar->getPercent(), c.percent) << c.options;
        EXPECT_EQ(bar->getDirection(), c.direction) << c.options;
        EXPECT_TRUE(bar->getContentSize().equals(Size(20, 5))) << c.options;
    }
}

TEST_P(GuiWidgetReaderTest, CheckBoxTexturesAndCommonKeys) {
    writeImage("box.png");
    // Only the box picture is given, without a cross or other state textures, and the check box
    // takes its size from it. Green and blue are absent and have to stay 255.
    auto* box = only<ui::CheckBox>(guiNode(
        "CheckBox", "\"backGroundBoxData\":{\"path\":\"box.png\",\"plist\":\"\",\"resourceType\":0},"
                    "\"x\":2,\"y\":3,\"colorR\":7"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->getContentSize().equals(Size(8, 8)));
    EXPECT_EQ(box->getPosition(), Vec2(2, 3));
    EXPECT_EQ(box->getColor(), Color3B(7, 255, 255));
}

TEST_P(GuiWidgetReaderTest, CheckBoxSelectedStateIsRead) {
    writeImage("box.png");
    writeImage("cross.png");
    // The option texts carry their own trailing comma, because they are put in front of the
    // texture keys; the empty one leaves the key out, which has to mean not selected.
    const struct {
        const char* option;
        bool selected;
    } cases[] = {{"\"selectedState\":true,", true}, {"\"selectedState\":false,", false}, {"", false}};
    int n = 0;
    for (const auto& c : cases) {
        auto* box = only<ui::CheckBox>(
            guiNode("CheckBox", std::string(c.option) +
                                    "\"backGroundBoxData\":{\"path\":\"box.png\",\"plist\":\"\",\"resourceType\":0},"
                                    "\"frontCrossData\":{\"path\":\"cross.png\",\"plist\":\"\",\"resourceType\":0}"),
            "box" + std::to_string(n++));
        ASSERT_NE(box, nullptr) << c.option;
        EXPECT_EQ(box->getSelectedState(), c.selected) << c.option;
        // The cross has to be shown or hidden along with the state, so a state that is stored but
        // not drawn also fails.
        EXPECT_EQ(box->getFrontCrossRenderer()->isVisible(), c.selected) << c.option;
    }
}

TEST_P(GuiWidgetReaderTest, WrongTypesAndHugeValuesGiveDefaultsNotCrashes) {
    // The first set gives keys the wrong JSON type, the second gives numbers that are negative or
    // far too large (1e20 is beyond even a 64-bit integer, and 3e38 is just under the largest
    // float), and the third breaks the members inside nested objects.
    const char* optionSets[] = {
        "\"width\":\"wide\",\"height\":[1],\"x\":{},\"name\":5,\"tag\":\"t\",\"visible\":\"no\","
        "\"layoutParameter\":7,\"fileNameData\":\"img\",\"backGroundImageData\":[],\"colorType\":\"x\"",
        "\"width\":1e38,\"height\":3e38,\"sizePercentX\":1e30,\"positionPercentY\":-1e30,\"tag\":1e20,"
        "\"opacity\":-1,\"colorR\":99999,\"innerWidth\":1e38,\"layoutType\":-5,\"gravity\":77",
        "\"fileNameData\":{\"path\":7,\"resourceType\":9},\"backGroundImageData\":{\"path\":\"a\"},"
        "\"layoutParameter\":{\"type\":\"2\",\"relativeName\":1}",
    };
    int n = 0;
    for (const char* options : optionSets) {
        // Three sets with six classes make 18 reads per form. Keys that mean nothing to a class
        // are sent to it as well, and the only demand is that a widget comes back.
        for (const char* className : {"ImageView", "Panel", "ListView", "ScrollView", "PageView", "Button"}) {
            ui::Widget* root = read(GetParam(), guiFile(guiNode(className, options)), "bad" + std::to_string(n++));
            EXPECT_NE(root, nullptr) << className << " " << options;
        }
    }
}

}  // namespace
}  // namespace stage::test
