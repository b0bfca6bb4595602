/*
 * Checks how LabelAtlas turns the bytes of a text into cells of an image grid, first with textures
 * built in memory and then with images and descriptions on disk. A byte minus the first character,
 * taken modulo 256, gives a cell index; the tests read that index back from the texture
 * coordinates of the quads or from drawn pixels. The second fixture extends the first with a
 * temporary directory on the search path. Sizes, atlas capacity, colours, the content scale and
 * refused input are covered as well.
 */
#include "scene/DrawingTestSupport.h"
#include "support/TempDir.h"

#include "stage/platform/FileUtils.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/renderer/TextureCache.h"
#include "stage/text/LabelAtlas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace stage::test {
namespace {

// The colour expected where nothing is drawn. It differs from a drawn cell in alpha, since the
// cell colours below are opaque.
const Pixel kClear{0, 0, 0, 0};

// The colour of cell `index` in the grid textures below.
Color4B cellColor(int index) { return Color4B(static_cast<uint8_t>(40 + index * 10), 0, 255, 255); }

class LabelAtlasTest : public DrawingTest {
protected:
    // A grid of `columns` x `rows` cells of `cell` pixels, cell i in cellColor(i).
    static Texture2D* grid(int columns, int rows, int cell) {
        // Cells are numbered row by row, so in a grid of 10 columns with 4-pixel cells the pixel
        // (5, 6) lies in cell 1 * 10 + 1 = 11.
        return texture(columns * cell, rows * cell,
                       [=](int x, int y) { return cellColor((y / cell) * columns + x / cell); });
    }
    // The cell (column, row) a quad samples, from its top-left texture coordinate.
    static std::pair<int, int> cellOf(const V3F_C4B_T2F_Quad& q, float tw, float th, float cell) {
        // Texture coordinates times the texture size give pixels, and pixels divided by the cell
        // size give the cell. Adding 0.5 before the cast rounds to the nearest cell, so a value
        // such as 2.9999 yields 3 and not 2.
        return {static_cast<int>(q.tl.texCoords.u * tw / cell + 0.5f),
                static_cast<int>(q.tl.texCoords.v * th / cell + 0.5f)};
    }
};

TEST_F(LabelAtlasTest, PicksOneCellPerByteWithTheEightBitWrap) {
    // 16 x 16 cells of 4 pixels: every index 0 … 255 has a cell.
    Texture2D* texture = grid(16, 16, 4);
    // One text, the first character of the grid, and the cell index expected for each byte of the
    // text.
    struct Case {
        std::string text;
        int first;
        std::vector<int> indices;
    };
    // The index is the low eight bits of byte minus first character. For 'a' with 'a' + 256 the
    // difference is -256, whose low byte is 0. With the smallest int as first character the
    // difference does not fit an int, yet its low byte is still 127.
    const Case cases[] = {
        {"42", '0', {4, 2}},
        {"/", '0', {255}},  // 47 − 48 wraps to 255
        {"A", 'A', {0}},
        {std::string("\xC8\x01", 2), 0, {200, 1}},
        {"a", 'a' + 256, {0}},       // the first character wraps too
        {"\x7F", -2147483647 - 1, {127}},  // no overflow for any first character
    };
    for (const Case& c : cases) {
        LabelAtlas* label = LabelAtlas::create();
        // The grid has 256 cells of 4 pixels in a 64 x 64 texture, so even index 255 has a place
        // to sample: column 15, row 15.
        ASSERT_TRUE(label->initWithString(c.text, texture, 4, 4, c.first));
        ASSERT_EQ(label->getQuadsToDraw(), static_cast<ssize_t>(c.indices.size()));
        const V3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
        for (size_t i = 0; i < c.indices.size(); ++i) {
            const V3F_C4B_T2F_Quad& q = quads[i];
            const auto cell = cellOf(q, 64, 64, 4);
            // Index 200 is expected in column 200 % 16 = 8 and row 200 / 16 = 12.
            EXPECT_EQ(cell.first, c.indices[i] % 16) << c.text << " #" << i;
            EXPECT_EQ(cell.second, c.indices[i] / 16) << c.text << " #" << i;
            // One cell wide and high, v growing downwards.
            EXPECT_FLOAT_EQ(q.br.texCoords.u - q.bl.texCoords.u, 4.0f / 64);
            EXPECT_FLOAT_EQ(q.bl.texCoords.v - q.tl.texCoords.v, 4.0f / 64);
            // Letters stand side by side without gaps: letter i starts at 4 * i and is 4 wide and
            // 4 high.
            const float x = 4.0f * static_cast<float>(i);
            EXPECT_EQ(q.bl.vertices, Vec3(x, 0, 0));
            EXPECT_EQ(q.br.vertices, Vec3(x + 4, 0, 0));
            EXPECT_EQ(q.tl.vertices, Vec3(x, 4, 0));
            EXPECT_EQ(q.tr.vertices, Vec3(x + 4, 4, 0));
        }
    }
}

TEST_F(LabelAtlasTest, DrawsTheCellsItPicks) {
    // 10 x 2 cells of 4 pixels, first character "0": "42" shows cells 4 and 2; "/" wraps
    // to 255, past the grid, and draws nothing.
    LabelAtlas* label = LabelAtlas::create();
    // The size counts the wrapped "/" as well: four bytes of 4 points give a width of 16, although
    // one of them shows nothing.
    ASSERT_TRUE(label->initWithString("42/1", grid(10, 2, 4), 4, 4, '0'));
    EXPECT_TRUE(label->getContentSize().equals(Size(16, 4)));
    // The grid holds 20 cells, so index 255 has none. Its quad collapses to a point but keeps its
    // slot, which leaves the "1" after it at x 12.
    const V3F_C4B_T2F_Quad& past = label->getTextureAtlas()->getQuads()[2];
    EXPECT_EQ(past.tl.vertices, past.br.vertices) << "a cell outside the image is an empty quad";

    drawOn(label);
    EXPECT_EQ(renderer()->getDrawnBatches(), 1);
    auto shown = [](int index) {
        const Color4B c = cellColor(index);
        return Pixel{c.r, c.g, c.b, c.a};
    };
    // The samples are taken at the cell middles x = 2, 6, 10 and 14. The one at y = 6 lies above
    // the row of letters, which ends at y = 4.
    EXPECT_TRUE(PixelNear(readPixel(2, 2), shown(4)));
    EXPECT_TRUE(PixelNear(readPixel(6, 2), shown(2)));
    EXPECT_TRUE(PixelNear(readPixel(10, 2), kClear));
    EXPECT_TRUE(PixelNear(readPixel(14, 2), shown(1)));
    EXPECT_TRUE(PixelNear(readPixel(2, 6), kClear));

    // A second-row cell: ":" is index 10.
    label->setString(":");
    drawOn(label);
    // Index 10 is column 0 of row 1. The clear pixel at x = 6 shows that the quads left from the
    // longer text are not drawn.
    EXPECT_TRUE(PixelNear(readPixel(2, 2), shown(10)));
    EXPECT_TRUE(PixelNear(readPixel(6, 2), kClear));
}

TEST_F(LabelAtlasTest, LongerTextsGrowTheAtlasShorterOnesDrawLess) {
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("12", grid(10, 2, 4), 4, 4, '0'));
    // The first atlas is made for exactly the two letters given, so the five-letter text below has
    // to enlarge it.
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 2);
    label->setString("12345");
    EXPECT_EQ(label->getString(), "12345");
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 5);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 5);
    EXPECT_TRUE(label->getContentSize().equals(Size(20, 4)));
    label->setString("9");
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 5) << "extra quads stay in the atlas";
    EXPECT_EQ(label->getQuadsToDraw(), 1);
    EXPECT_TRUE(label->getContentSize().equals(Size(4, 4)));
    drawOn(label);
    // One quad is two triangles, which is six vertices; the four spare quads in the atlas add
    // none.
    EXPECT_EQ(renderer()->getDrawnVertices(), 6);

    // A text no atlas can hold is refused and the shown one kept.
    label->setString(std::string(TextureAtlas::MAX_CAPACITY + 1, '1'));
    EXPECT_EQ(label->getString(), "9");
    EXPECT_EQ(label->getQuadsToDraw(), 1);
}

TEST_F(LabelAtlasTest, ColourAndDescription) {
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("12", grid(10, 2, 4), 4, 4, '0'));
    label->setTag(7);
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = 7, Label = '12'>");
    label->setColor(Color3B(10, 20, 30));
    label->setOpacity(40);
    // The second letter's quad is read to show that the colour goes past the first letter. The RGB
    // values stay 10, 20, 30 and are not multiplied by the opacity.
    const V3F_C4B_T2F_Quad& q = label->getTextureAtlas()->getQuads()[1];
    EXPECT_EQ(q.tr.colors, Color4B(10, 20, 30, 40));
    EXPECT_EQ(q.bl.colors, Color4B(10, 20, 30, 40));
}

// Creation from files: images and character-map descriptions written by the test.
class LabelAtlasFileTest : public LabelAtlasTest {
protected:
    void SetUp() override {
        LabelAtlasTest::SetUp();
        // With the temporary directory as a search path the tests can name files as
        // "maps/digits.png".
        FileUtils::getInstance()->addSearchPath(dir.path(), true);
        // 10 x 2 cells of 8 x 12 pixels.
        std::filesystem::create_directories(dir.file("maps"));
        auto* image = new Image();
        // An opaque white image of 80 x 24 pixels with four bytes each. These tests look at sizes
        // and coordinates, so the cells need no distinct colours.
        std::vector<unsigned char> pixels(80 * 24 * 4, 255);
        const bool saved =
            image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 80, 24, 8) &&
            image->saveToFile(dir.file("maps/digits.png"), false);
        // The image is released before the assertion, because a failing ASSERT_TRUE returns from
        // SetUp at once and would leak it.
        image->release();
        ASSERT_TRUE(saved);
        ASSERT_TRUE(writeFile(dir.file("maps/broken.png"), "not an image"));
    }
    void TearDown() override {
        // The Director is shared between tests, so a scale of 2 set by one of them must not reach
        // the next.
        Director::getInstance()->setContentScaleFactor(1.0f);
        LabelAtlasTest::TearDown();
    }
    // ASSERT_TRUE needs a function returning void. A failure leaves this helper but not the test
    // that called it.
    void description(const std::string& name, const std::string& body) {
        ASSERT_TRUE(writeFile(dir.file(name), "<plist version=\"1.0\"><dict>" + body + "</dict></plist>"));
    }
    static std::string entry(const std::string& key, const std::string& value) {
        return "<key>" + key + "</key>" + value;
    }
    // Builds the entries for a grid whose first character is 48, the code of "0". The image name
    // is given without a folder, since it is looked up beside the description.
    static std::string digits(const std::string& image, int w, int h) {
        return entry("textureFilename", "<string>" + image + "</string>") +
               entry("itemWidth", "<integer>" + std::to_string(w) + "</integer>") +
               entry("itemHeight", "<integer>" + std::to_string(h) + "</integer>") +
               entry("firstChar", "<integer>48</integer>");
    }
    TempDir dir;
};

TEST_F(LabelAtlasFileTest, CreatesFromAnImageOrADescription) {
    LabelAtlas* direct = LabelAtlas::create("123", "maps/digits.png", 8, 12, '0');
    ASSERT_NE(direct, nullptr);
    EXPECT_TRUE(direct->getContentSize().equals(Size(24, 12)));
    // 80 pixels of image width hold ten cells of 8 pixels.
    EXPECT_EQ(direct->getItemsPerRow(), 10);

    description("maps/digits.plist", entry("version", "<integer>1</integer>") + digits("digits.png", 8, 12));
    LabelAtlas* described = LabelAtlas::create("1234", "maps/digits.plist");
    ASSERT_NE(described, nullptr);
    EXPECT_TRUE(described->getContentSize().equals(Size(32, 12)));
    // The name "digits.png" inside maps/digits.plist leads to the same texture object as
    // "maps/digits.png", so the image is shared and not loaded twice.
    EXPECT_EQ(described->getTexture(), direct->getTexture());
}

TEST_F(LabelAtlasFileTest, DescriptionCellsAreInPointsAtTheContentScale) {
    description("maps/digits.plist", digits("digits.png", 8, 12));
    Director::getInstance()->setContentScaleFactor(2.0f);
    LabelAtlas* label = LabelAtlas::create("10", "maps/digits.plist");
    ASSERT_NE(label, nullptr);
    // At scale 2 a cell of 8 x 12 pixels measures 4 x 6 points, and two of them side by side make
    // 8 x 6.
    EXPECT_TRUE(label->getContentSize().equals(Size(8, 6)));  // 4 x 6 points a cell
    EXPECT_EQ(label->getItemsPerRow(), 10);
    // "0" is cell 0 and "1" cell 1: the second quad starts 8 pixels into the 80-pixel image.
    const V3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.u, 8.0f / 80);
    EXPECT_FLOAT_EQ(quads[1].tl.texCoords.u, 0.0f);
    EXPECT_FLOAT_EQ(quads[1].tr.texCoords.u, 8.0f / 80);
    EXPECT_EQ(quads[1].tr.vertices, Vec3(8, 6, 0));
}

TEST_F(LabelAtlasFileTest, BadImagesAndDescriptionsGiveNull) {
    struct Case {
        const char* name;
        std::string body;  // empty: no description file at all
    };
    const Case cases[] = {
        {"no file", ""},
        {"missing image", digits("nothing.png", 8, 12)},
        {"broken image", digits("broken.png", 8, 12)},
        {"no image key", entry("itemWidth", "<integer>8</integer>") + entry("itemHeight", "<integer>12</integer>") +
                             entry("firstChar", "<integer>48</integer>")},
        {"no first char", entry("textureFilename", "<string>digits.png</string>") +
                              entry("itemWidth", "<integer>8</integer>") +
                              entry("itemHeight", "<integer>12</integer>")},
        {"zero width", digits("digits.png", 0, 12)},
        {"negative height", digits("digits.png", 8, -12)},
        {"oversized width", digits("digits.png", 1 << 20, 12)},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new number per case keeps a case from finding the description of an earlier one. The
        // first case writes no file, so its name leads nowhere.
        const std::string name = "maps/case" + std::to_string(++n) + ".plist";
        if (!c.body.empty()) description(name, c.body);
        EXPECT_EQ(LabelAtlas::create("12", name), nullptr) << c.name;
    }
    EXPECT_EQ(LabelAtlas::create("12", "maps/nothing.png", 8, 12, '0'), nullptr);
    EXPECT_EQ(LabelAtlas::create("12", "maps/broken.png", 8, 12, '0'), nullptr);
    EXPECT_EQ(LabelAtlas::create("12", "maps/digits.png", 0, 12, '0'), nullptr);
    EXPECT_EQ(LabelAtlas::create("12", "maps/digits.png", 8, -1, '0'), nullptr);
}

TEST_F(LabelAtlasFileTest, CellsLargerThanTheImageGiveNull) {
    // The image is 80 x 24: no cell of 100 x 12 or 8 x 25 fits it.
    EXPECT_EQ(LabelAtlas::create("00", "maps/digits.png", 100, 12, '0'), nullptr);
    EXPECT_EQ(LabelAtlas::create("00", "maps/digits.png", 8, 25, '0'), nullptr);
    description("maps/huge.plist", digits("digits.png", 1000, 1000));
    EXPECT_EQ(LabelAtlas::create("00", "maps/huge.plist"), nullptr);
    // Refused before an atlas is made.
    LabelAtlas* label = LabelAtlas::create();
    // 81 is one pixel wider than the image. The initialiser is called directly here, because
    // create returns null on failure and would leave no label whose atlas could be inspected.
    EXPECT_FALSE(label->initWithString("00", Director::getInstance()->getTextureCache()->addImage("maps/digits.png"),
                                       81, 12, '0'));
    EXPECT_EQ(label->getTextureAtlas(), nullptr);
    // At a content scale of 2 the 80 x 24 pixel image is 40 x 12 points.
    Director::getInstance()->setContentScaleFactor(2.0f);
    // 41 points would fit the 80 pixels at scale 1 but exceed the 40 points that the image
    // measures here.
    EXPECT_EQ(LabelAtlas::create("00", "maps/digits.png", 41, 12, '0'), nullptr);
}

}  // namespace
}  // namespace stage::test
