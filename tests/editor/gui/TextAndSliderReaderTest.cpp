/*
 * Checks text widgets and the slider read from UI files with a version, running the tests once on
 * the JSON text and once on the same document packed. only<W> puts a node under a 16 x 16 panel,
 * reads it in the form under test and returns the panel's single child. The two forms treat absent
 * keys differently: JSON tends to fill in the editor's defaults, while the packed form leaves the
 * widget as create() made it. The expectations therefore branch on json() and often take the
 * packed values from a freshly made widget. Files that a node names have to be written before the
 * read.
 */
#include <string>

#include "GuiReadSupport.h"
#include "stage/ui/Button.h"
#include "stage/ui/Layout.h"
#include "stage/ui/Slider.h"
#include "stage/ui/Text.h"
#include "stage/ui/TextAtlas.h"
#include "stage/ui/TextBMFont.h"
#include "stage/ui/TextField.h"

namespace stage::test {
namespace {

class GuiTextReaderTest : public GuiWidgetReaderTest {
protected:
    // The inherited writeImage is fixed at 8 x 8, but a character map has to divide into cells:
    // 240 x 32 holds ten cells of 24 x 32.
    void writeCharMap(const std::string& name, int w, int h) {
        Image* image = makeTestImage(w, h, [](int, int) { return Color4B(255, 255, 255, 255); });
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->saveToFile(dir.file(name), false));
        image->release();
    }
};
// The TEST_P bodies below run through this line, and guiFormTestName ends their names in "json" or
// "csb".
INSTANTIATE_TEST_SUITE_P(Forms, GuiTextReaderTest, ::testing::Values(GuiForm::Json, GuiForm::Csb), guiFormTestName);

TEST_P(GuiTextReaderTest, TextDefaultsByForm) {
    auto* text = only<ui::Text>(guiNode("Label", "\"x\":1"));
    ASSERT_NE(text, nullptr);
    // Supplies the expected values of the packed form, so the test need not repeat the widget's
    // own defaults.
    ui::Text* made = ui::Text::create();
    // JSON: the editor's defaults; packed: absent keys leave the label as made.
    EXPECT_EQ(text->getString(), json() ? "Text Label" : made->getString());
    EXPECT_EQ(text->getFontSize(), json() ? 20 : made->getFontSize());
    EXPECT_EQ(text->getFontName(), json() ? "微软雅黑" : made->getFontName());
    EXPECT_FALSE(text->isTouchScaleChangeEnabled());
}

TEST_P(GuiTextReaderTest, TextKeysAndTheFontFileBesideTheUiFile) {
    // It is enough that the file exists: its bytes are no font, and the label still reports the
    // full path.
    ASSERT_TRUE(writeFile(dir.file("face.ttf"), "not really a font"));
    auto* text = only<ui::Text>(guiNode(
        "Label", "\"text\":\"Hi\",\"fontSize\":11,\"fontName\":\"face.ttf\",\"touchScaleEnable\":true,"
                 "\"areaWidth\":30,\"areaHeight\":12,\"hAlignment\":2,\"vAlignment\":1"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "Hi");
    EXPECT_EQ(text->getFontSize(), 11);
    EXPECT_EQ(text->getFontName(), dir.file("face.ttf"));
    EXPECT_TRUE(text->isTouchScaleChangeEnabled());
    EXPECT_TRUE(text->getTextAreaSize().equals(Size(30, 12)));
    // Alignments are stored as numbers: 2 gives right and 1 gives centre.
    EXPECT_EQ(text->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(text->getTextVerticalAlignment(), TextVAlignment::CENTER);

    // No file of this name lies beside the UI file, so the name is kept as it stands and not
    // turned into a path.
    auto* system = only<ui::Text>(guiNode("Label", "\"fontName\":\"Sans\""), "system");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getFontName(), "Sans");
}

TEST_P(GuiTextReaderTest, TextAreaWithOneDimension) {
    // JSON needs both dimensions; packed sets each with the other kept.
    auto* text = only<ui::Text>(guiNode("Label", "\"areaWidth\":30"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->getTextAreaSize().equals(json() ? Size::ZERO : Size(30, 0)));
}

TEST_P(GuiTextReaderTest, TextFieldKeysAndSwitchesByForm) {
    // `text`, `maxLength` and `password` hold the values expected from JSON or from a stored key.
    // The checks below decide from the options which of them apply; otherwise the freshly made
    // field gives the expected value.
    struct Case {
        const char* options;
        const char* text;
        int maxLength;  // -1: the field's own
        const char* password;
    } cases[] = {
        {"", "Text Tield", -1, nullptr},
        {"\"text\":\"abc\",\"maxLengthEnable\":true", "abc", 10, "*"},
        {"\"maxLengthEnable\":false,\"maxLength\":4,\"passwordEnable\":true", "Text Tield", 4, "*"},
        {"\"maxLengthEnable\":true,\"maxLength\":16,\"passwordEnable\":false,\"passwordStyleText\":\"#\"",
         "Text Tield", 16, "#"},
    };
    ui::TextField* made = ui::TextField::create();
    int n = 0;
    for (const Case& c : cases) {
        auto* field = only<ui::TextField>(guiNode("TextField", c.options), "field" + std::to_string(n++));
        ASSERT_NE(field, nullptr) << c.options;
        const std::string options = c.options;
        // The options text is searched for the keys it holds. The opening quote and the small
        // letter keep "passwordStyleText" from counting as "text".
        const bool hasText = options.find("\"text\"") != std::string::npos;
        // The conditional binds weaker than ||, so this reads (json() || hasText) ? c.text : the
        // field's own text.
        EXPECT_EQ(field->getStringValue(), json() || hasText ? c.text : made->getStringValue()) << c.options;
        EXPECT_EQ(field->getFontSize(), json() ? 20 : made->getFontSize()) << c.options;
        EXPECT_EQ(field->getFontName(), json() ? "微软雅黑" : made->getFontName()) << c.options;
        const bool lengthOn = options.find("\"maxLengthEnable\":true") != std::string::npos;
        // The closing quote and colon are needed, or "maxLengthEnable" would match too.
        const bool hasLength = options.find("\"maxLength\":") != std::string::npos;
        // JSON takes the limit only when it is switched on; packed whenever present.
        int expectLength = made->getMaxLength();
        // The second row has the switch but no number: JSON expects 10, packed the field's own
        // limit. The third row has the number 4 with the switch off: JSON keeps the field's own
        // limit, packed takes 4.
        if (json() && lengthOn) expectLength = c.maxLength;
        if (!json() && hasLength) expectLength = c.maxLength;
        EXPECT_EQ(field->isMaxLengthEnabled(), lengthOn) << c.options;
        EXPECT_EQ(field->getMaxLength(), expectLength) << c.options;
        const bool maskOn = options.find("\"passwordEnable\":true") != std::string::npos;
        const bool hasMask = options.find("passwordStyleText") != std::string::npos;
        std::string expectMask = made->getPasswordStyleText();
        // The mask is split the same way. The fourth row stores "#" with the password switched
        // off: packed takes "#", while JSON keeps the field's own mask.
        if (json() && maskOn) expectMask = "*";
        if (!json() && hasMask) expectMask = c.password;
        EXPECT_EQ(field->isPasswordEnabled(), maskOn) << c.options;
        EXPECT_EQ(std::string(field->getPasswordStyleText()), expectMask) << c.options;
    }
}

TEST_P(GuiTextReaderTest, TextFieldPlaceholderAndTouchSize) {
    auto* field = only<ui::TextField>(
        guiNode("TextField", "\"placeHolder\":\"name\",\"touchSizeWidth\":40,\"touchSizeHeight\":9"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getPlaceHolder(), "name");
    EXPECT_TRUE(field->getTouchSize().equals(Size(40, 9)));
    // A font name never becomes a file path for a text field.
    ASSERT_TRUE(writeFile(dir.file("face.ttf"), "x"));
    auto* named = only<ui::TextField>(guiNode("TextField", "\"fontName\":\"face.ttf\",\"touchSizeWidth\":7"), "named");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->getFontName(), "face.ttf");
    // With the height absent, JSON leaves the touch size alone, while packed still sets the width
    // to 7.
    EXPECT_EQ(named->getTouchSize().width, json() ? ui::TextField::create()->getTouchSize().width : 7.0f);
}

TEST_P(GuiTextReaderTest, TextFieldNullPlaceholderInJson) {
    if (!json()) GTEST_SKIP() << "the packed form has no null values";
    auto* field = only<ui::TextField>(guiNode("TextField", "\"placeHolder\":null"));
    ASSERT_NE(field, nullptr);
    // A stored null does not leave the placeholder empty; this default prompt takes its place.
    EXPECT_EQ(field->getPlaceHolder(), "input words here");
}

TEST_P(GuiTextReaderTest, TextAtlasCellsFromFractionalSizes) {
    writeCharMap("digits.png", 240, 32);
    // Three characters of 24 give a width of 72; rounding 24.9 up to 25 would give 75.
    auto* atlas = only<ui::TextAtlas>(guiNode(
        "LabelAtlas", "\"charMapFileData\":{\"path\":\"digits.png\",\"plist\":\"\",\"resourceType\":0},"
                      "\"stringValue\":\"123\",\"itemWidth\":24.9,\"itemHeight\":32,\"startCharMap\":\"0\""));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getString(), "123");
    // Three cells of 24 (24.9 cut toward zero).
    EXPECT_TRUE(atlas->getVirtualRendererSize().equals(Size(72, 32)));
}

TEST_P(GuiTextReaderTest, TextAtlasWithoutALocalMapKeepsItsContent) {
    const char* optionSets[] = {
        "\"charMapFileData\":{\"path\":\"digits.png\",\"plist\":\"\",\"resourceType\":1},\"stringValue\":\"9\"",
    };
    // The map is on disk, so a missing file cannot be the reason why the label stays empty.
    writeCharMap("digits.png", 240, 32);
    int n = 0;
    for (const char* options : optionSets) {
        auto* atlas = only<ui::TextAtlas>(guiNode("LabelAtlas", options), "atlas" + std::to_string(n));
        ASSERT_NE(atlas, nullptr) << options;
        EXPECT_EQ(atlas->getString(), "") << options;
        EXPECT_TRUE(atlas->getVirtualRendererSize().equals(Size::ZERO)) << options;
        ++n;
    }
}

TEST_P(GuiTextReaderTest, TextAtlasWithoutAMapRecord) {
    // JSON reads type 0 and no path (no map, the string kept); packed calls no setProperty.
    auto* atlas = only<ui::TextAtlas>(guiNode("LabelAtlas", "\"stringValue\":\"9\",\"itemWidth\":4"));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getString(), json() ? "9" : "");
}

TEST_P(GuiTextReaderTest, BitmapFontLabelTextAndDefaults) {
    auto* label = only<ui::TextBMFont>(guiNode("LabelBMFont", "\"text\":\"score\""));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "score");
    // The point of this node is the absent "text": JSON fills in a default, packed leaves the
    // label empty. The font file it names is not written by this test.
    auto* plain = only<ui::TextBMFont>(
        guiNode("LabelBMFont", "\"fileNameData\":{\"path\":\"f.fnt\",\"plist\":\"\",\"resourceType\":1}"), "plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getString(), json() ? "Text Label" : "");
}

TEST_P(GuiTextReaderTest, SliderLengthAndPercentByForm) {
    // Without "length" a scale-9 slider is 290 wide from JSON and 0 wide from the packed form; a
    // stored length gives the same width in both. There is no packed column for the percent,
    // because it is the stored value or the slider's own.
    struct Case {
        const char* options;
        float jsonWidth;
        float csbWidth;
        int jsonPercent;
    } cases[] = {
        {"\"scale9Enable\":true", 290, 0, 0},
        {"\"scale9Enable\":true,\"length\":120,\"percent\":30", 120, 120, 30},
    };
    ui::Slider* made = ui::Slider::create();
    int n = 0;
    for (const Case& c : cases) {
        auto* slider = only<ui::Slider>(guiNode("Slider", c.options), "slider" + std::to_string(n++));
        ASSERT_NE(slider, nullptr) << c.options;
        EXPECT_TRUE(slider->isScale9Enabled());
        EXPECT_FLOAT_EQ(slider->getContentSize().width, json() ? c.jsonWidth : c.csbWidth) << c.options;
        const bool hasPercent = std::string(c.options).find("percent") != std::string::npos;
        EXPECT_EQ(slider->getPercent(), json() || hasPercent ? c.jsonPercent : made->getPercent()) << c.options;
    }
}

TEST_P(GuiTextReaderTest, SliderTexturesFromTheFilesFolder) {
    writeImage("bar.png");
    // One 8 x 8 image serves as bar and ball, so both sizes can be checked against the same
    // number. "y" is left out and has to read as 0.
    auto* slider = only<ui::Slider>(guiNode(
        "Slider", "\"barFileNameData\":{\"path\":\"bar.png\",\"plist\":\"\",\"resourceType\":0},"
                  "\"ballNormalData\":{\"path\":\"bar.png\",\"plist\":\"\",\"resourceType\":0},\"x\":3"));
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->getVirtualRendererSize().equals(Size(8, 8)));
    EXPECT_TRUE(slider->getBallNormalRenderer()->getContentSize().equals(Size(8, 8)));
    EXPECT_EQ(slider->getPosition(), Vec2(3, 0));
}

TEST_P(GuiTextReaderTest, AButtonAndATextReadFromAFileDraw) {
    // A white 8 x 16 button image on the left half, a red text centred on the right half.
    Image* image = makeTestImage(8, 16, [](int, int) { return Color4B(255, 255, 255, 255); });
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->saveToFile(dir.file("btn.png"), false));
    image->release();
    // Centred at x = 4, the 8 pixel wide image covers columns 0 to 7. It is white, so the tint
    // alone decides the colour that is read back.
    const std::string button = guiNode(
        "Button", "\"x\":4,\"y\":8,\"normalData\":{\"path\":\"btn.png\",\"plist\":\"\",\"resourceType\":0},"
                  "\"colorR\":0,\"colorG\":0,\"colorB\":255");
    const std::string text = guiNode(
        "Label", "\"ignoreSize\":true,\"x\":12,\"y\":8,\"text\":\"WM\",\"fontSize\":12,\"colorR\":255,"
                 "\"colorG\":0,\"colorB\":0");
    // Uses read directly, because only<W> returns null unless the panel has exactly one child.
    ui::Widget* root = read(GetParam(), guiFile(guiNode("Panel", "\"width\":16,\"height\":16", button + "," + text)));
    ASSERT_NE(root, nullptr);
    drawOn(root);
    // The button's image, tinted blue, fills the left half above and below the text.
    EXPECT_TRUE(PixelNear(readPixel(4, 1), Pixel{0, 0, 255, 255}, 8));
    EXPECT_TRUE(PixelNear(readPixel(4, 14), Pixel{0, 0, 255, 255}, 8));
    // The text's glyphs, centred at x = 12, cover pixels of the right half with red, and
    // none below or above the line.
    int red = 0;
    // Asks for strong red and little blue, so neither white nor the button's blue is counted. The
    // threshold below is low because the number of covered pixels depends on the font's shapes.
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x) red += readPixel(x, y)[0] > 128 && readPixel(x, y)[2] < 64 ? 1 : 0;
    EXPECT_GT(red, 4);
    // A line of size 12 centred at y = 8 spans roughly rows 2 to 14, so the outermost rows have to
    // stay free of red.
    EXPECT_LT(readPixel(12, 0)[0], 128);
    EXPECT_LT(readPixel(12, 15)[0], 128);
}

}  // namespace
}  // namespace stage::test
