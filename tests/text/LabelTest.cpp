/*
 * Exercises Label across its four kinds: TrueType, bitmap font, character map and system font.
 * Setters record a change, and a later call such as getContentSize or a drawn frame carries it
 * out, so many tests call one of these before they look at letters, atlas or sprites. Results are
 * checked on three levels: measured sizes, the quads in the texture atlases, and pixels read back
 * after drawFrame. Later tests cover the purge of cached font atlases and system-font labels that
 * are measured first and drawn on demand.
 */
#include "LabelTestSupport.h"

#include "stage/foundation/Log.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Sprite.h"
#include "stage/text/FontAtlas.h"
#include "stage/text/FontAtlasCache.h"
#include "stage/text/Label.h"

#include <limits>
#include <string>

namespace stage {
namespace {

using test::Pixel;

// The full block fills its cell, which makes pixel checks independent of glyph shapes.
const char* kBlock = u8"\u2588";

// The bounds of 200 leave room for smoothed edges and rounding in the drawn text.
bool isWhite(const Pixel& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200 && p[3] > 200; }
bool isTransparent(const Pixel& p) { return p[3] == 0; }

class LabelTest : public test::LabelGLTest {
protected:
    // Finds the shader a label uses by comparing state objects. This relies on one shared state
    // per program name: asking again for the name must return the very object the label holds. The
    // result is "?" if none of the five matches.
    std::string programName(Label* label) {
        for (const char* name :
             {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW,
              GLProgram::SHADER_NAME_LABEL_NORMAL, GLProgram::SHADER_NAME_LABEL_OUTLINE,
              GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR}) {
            if (GLProgramState::getOrCreateWithGLProgramName(name) == label->getGLProgramState()) return name;
        }
        return "?";
    }
};

// ---- creation and fonts ----

TEST_F(LabelTest, CreatorsChooseTheKind) {
    Label* ttf = Label::createWithTTF("Hi", test::dejaVuSans(), 12);
    ASSERT_NE(ttf, nullptr);
    EXPECT_EQ(ttf->getLabelKind(), LabelKind::TRUETYPE);
    EXPECT_EQ(ttf->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(programName(ttf), GLProgram::SHADER_NAME_LABEL_NORMAL);
    EXPECT_GT(ttf->getContentSize().width, 0);

    // The general creator picks the kind by its font argument: the path of a font file gives a
    // TrueType label, while the name "DejaVu Sans" below gives a system-font label.
    Label* viaCreate = Label::create("Hi", test::dejaVuSans(), 12);
    ASSERT_NE(viaCreate, nullptr);
    EXPECT_EQ(viaCreate->getLabelKind(), LabelKind::TRUETYPE);
    // One atlas shared by both labels.
    EXPECT_EQ(viaCreate->getFontAtlas(), ttf->getFontAtlas());

    Label* system = Label::create("Hi", "DejaVu Sans", 12);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getLabelKind(), LabelKind::SYSTEM_FONT);
    EXPECT_GT(system->getContentSize().width, 0);
    EXPECT_NE(system->getTextSprite(), nullptr);

    Label* bitmap = Label::createWithBMFont("fonts/layout.fnt", "ab");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->getLabelKind(), LabelKind::BITMAP_FONT);
    // Bitmap glyphs carry their own colours, so this kind uses the plain textured program and not
    // one of the label shaders.
    EXPECT_EQ(programName(bitmap), GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    EXPECT_EQ(bitmap->getBMFontFilePath(), "fonts/layout.fnt");
}

// Box sides that no whole number of points can hold: nothing for negative or NaN, the
// largest for the rest.
TEST_F(LabelTest, CreatorBoxSidesOutsideTheWholeNumbersAreBounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A fraction is cut off, so 40.7 becomes 40. -5, -1e20 and NaN become 0, and 1e20 stops at the
    // largest unsigned int. That limit is not exact as a float, so the expected value goes through
    // the same conversion.
    struct Case {
        Size box;
        float width, height;
        bool systemFont;  // a system-font label draws its box: no giant ones
    } cases[] = {
        {Size(-5, nan), 0, 0, true},
        {Size(40.7f, 12), 40, 12, true},
        {Size(1e20f, -1e20f), static_cast<float>(std::numeric_limits<unsigned int>::max()), 0, false},
    };
    for (const Case& c : cases) {
        if (c.systemFont) {
            Label* system = Label::createWithSystemFont("Hi", "DejaVu Sans", 12, c.box);
            ASSERT_NE(system, nullptr);
            EXPECT_EQ(system->getDimensions().width, c.width);
            EXPECT_EQ(system->getDimensions().height, c.height);
        }
        // The TrueType label takes each box, even the giant one, because it lays out letters and
        // does not draw an image of the box's size.
        Label* ttf = Label::createWithTTF("Hi", test::dejaVuSans(), 12, c.box);
        ASSERT_NE(ttf, nullptr);
        EXPECT_EQ(ttf->getDimensions().width, c.width);
        EXPECT_EQ(ttf->getDimensions().height, c.height);
    }
}

TEST_F(LabelTest, CreatorsFailWithoutTheirFont) {
    EXPECT_EQ(Label::createWithTTF("x", "fonts/none.ttf", 12), nullptr);
    EXPECT_EQ(Label::createWithTTF(TTFConfig("fonts/none.ttf"), "x"), nullptr);
    EXPECT_EQ(Label::createWithBMFont("fonts/none.fnt", "x"), nullptr);
    // A file that exists but is no font.
    EXPECT_EQ(Label::createWithTTF("x", "fonts/layout.fnt", 12), nullptr);
}

TEST_F(LabelTest, FailedFontSetterResetsTheLabel) {
    Label* label = Label::createWithBMFont("fonts/layout.fnt", "ab");
    ASSERT_NE(label, nullptr);
    // A failed setter does not keep the old font. The label falls back to a system-font label
    // without an atlas and with the default font name.
    EXPECT_FALSE(label->setBMFontFilePath("fonts/none.fnt"));
    EXPECT_EQ(label->getLabelKind(), LabelKind::SYSTEM_FONT);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
}

TEST_F(LabelTest, SettersOnlyMarkTheLabelDirty) {
    Label* label = Label::createWithBMFont("fonts/layout.fnt", "ab");
    ASSERT_NE(label, nullptr);
    // The advances are 10 for a and 12 for b, and the pair "ab" is kerned by -3: 10 + 12 - 3 = 19.
    // The pair "ba" has no kerning and measures 22 below.
    EXPECT_EQ(label->getContentSize().width, 19);
    label->setString("ab");  // the same text: nothing to do
    label->setString("ba");
    EXPECT_EQ(label->getContentSize().width, 22);

    label->setDimensions(200, 0);
    // The fixed width of 200 also becomes the maximum line width.
    EXPECT_EQ(label->getMaxLineWidth(), 200u);
    label->setMaxLineWidth(100);  // ignored while the label has a width
    EXPECT_EQ(label->getMaxLineWidth(), 200u);
    EXPECT_EQ(label->getLineHeight(), 20);
}

TEST_F(LabelTest, InvalidUTF8KeepsThePreviousText) {
    Label* label = Label::createWithBMFont("fonts/layout.fnt", "ab");
    ASSERT_NE(label, nullptr);
    // Lays out "ab" first, so that there is a valid earlier text to fall back on.
    label->getContentSize();
    // 0xC3 opens a two-byte sequence, but the string ends there, so the text cannot be decoded.
    label->setString("b\xC3");
    EXPECT_EQ(label->getString(), "b\xC3");
    EXPECT_EQ(label->getStringLength(), 2);
    // getString returns the bytes as they were set, while layout and description stay with the
    // last text that could be decoded: 19 is the width of "ab".
    EXPECT_EQ(label->getContentSize().width, 19);
    EXPECT_EQ(label->getDescription(), "<Label | Tag = -1, Label = 'ab'>");
}

TEST_F(LabelTest, SystemFontSizeDropsTheAtlas) {
    Label* label = Label::createWithTTF("Hi", test::dejaVuSans(), 12);
    ASSERT_NE(label, nullptr);
    label->setSystemFontSize(20);
    // The setter alone changes nothing visible yet. The switch to a system font happens in the
    // getContentSize call below, which also drops the atlas.
    EXPECT_EQ(label->getLabelKind(), LabelKind::TRUETYPE);
    label->getContentSize();
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(label->getLabelKind(), LabelKind::SYSTEM_FONT);
    EXPECT_NE(label->getTextSprite(), nullptr);
    // Line height and letter sprites come from a font atlas. Without one the height is 0 and there
    // is no letter to hand out.
    EXPECT_EQ(label->getLineHeight(), 0);
    EXPECT_EQ(label->getLetter(0), nullptr);
}

// ---- letters ----

TEST_F(LabelTest, GetLetterHandsOutOneSpritePerLetter) {
    Label* label = Label::createWithBMFont("fonts/layout.fnt", "ab");
    ASSERT_NE(label, nullptr);
    Sprite* a = label->getLetter(0);
    ASSERT_NE(a, nullptr);
    // The sprite is made on the first request and kept as a child with the letter's index as its
    // tag, so a second request returns the same one.
    EXPECT_EQ(label->getLetter(0), a);
    EXPECT_EQ(a->getTag(), 0);
    EXPECT_EQ(a->getParent(), label);
    // A letter sprite is placed by its centre. The cell of a starts at x 1 and is 8 wide, and its
    // top is at y 18 with a height of 10, which gives (5, 13).
    EXPECT_EQ(a->getPosition(), Vec2(1 + 4, 18 - 5));
    // Valid indices are 0 and 1 here; the length itself and negative values give null.
    EXPECT_EQ(label->getLetter(2), nullptr);
    EXPECT_EQ(label->getLetter(-1), nullptr);

    ASSERT_NE(label->getLetter(1), nullptr);
    label->setString("a");
    // The shorter text takes effect in this call. The sprite of the lost letter is removed, while
    // the one for letter 0 lives on as the same object.
    label->getContentSize();
    EXPECT_EQ(label->getChildByTag(1), nullptr);
    EXPECT_EQ(label->getChildByTag(0), a);
}

TEST_F(LabelTest, LetterSpriteDrivesItsQuad) {
    Label* label = Label::createWithBMFont("fonts/layout.fnt", "ab");
    ASSERT_NE(label, nullptr);
    // With the anchor at zero the label's lower left corner is at the origin, so label coordinates
    // are also pixel coordinates.
    label->setAnchorPoint(Vec2::ZERO);
    Sprite* a = label->getLetter(0);
    ASSERT_NE(a, nullptr);
    a->setVisible(false);
    // The hidden state of the sprite has to reach the label's quad, since the letter is drawn from
    // the atlas of the label.
    drawFrame(label);
    // The red a is hidden; the green b still shows.
    EXPECT_TRUE(test::PixelNear(readPixel(4, 12), Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(test::PixelNear(readPixel(12, 12), Pixel{0, 255, 0, 255}));
}

// ---- pixels ----

TEST_F(LabelTest, BitmapFontLettersDrawAtTheirPlaces) {
    Label* label = Label::createWithBMFont("fonts/layout.fnt", "ab");
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    drawFrame(label);
    // a's cell covers x 1..9, y 8..18; b (kerned by -3) starts at x 7 and covers a's end.
    EXPECT_TRUE(test::PixelNear(readPixel(4, 12), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(test::PixelNear(readPixel(12, 12), Pixel{0, 255, 0, 255}));
    // x 8 belongs to both cells. The b is drawn after the a and covers it, so the pixel is green.
    EXPECT_TRUE(test::PixelNear(readPixel(8, 12), Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(test::PixelNear(readPixel(0, 12), Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(test::PixelNear(readPixel(4, 5), Pixel{0, 0, 0, 0}));

    // Colour and opacity reach the quads.
    label->setColor(Color3B(0, 255, 255));
    drawFrame(label);
    // The label colour multiplies the glyph colour. Green (0, 255, 0) times (0, 255, 255) stays
    // green, while the red a loses its one channel and turns black.
    EXPECT_TRUE(test::PixelNear(readPixel(12, 12), Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(test::PixelNear(readPixel(4, 12), Pixel{0, 0, 0, 0}, 2) ||
                test::PixelNear(readPixel(4, 12), Pixel{0, 0, 0, 255}, 2));
}

TEST_F(LabelTest, EmptyTextDrawsNothing) {
    Label* label = Label::createWithBMFont("fonts/layout.fnt", "ab");
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    label->setString("");
    drawFrame(label);
    // The whole surface is counted, so a stray quad anywhere would be noticed.
    EXPECT_EQ(countPixels([](const Pixel& p) { return !isTransparent(p); }), 0);
    EXPECT_TRUE(label->getContentSize().equals(Size::ZERO));
}

TEST_F(LabelTest, CharacterMapCellsDrawInCodeOrder) {
    // 4 x 2 cells of 4 x 4 pixels for '0' ... '7'; cell i is (i * 30, 255 - i * 30, 0).
    ASSERT_TRUE(test::writeColorPNG(dir.file("fonts/digits.png"), 16, 8, [](int x, int y) {
        // Cells count from the top left, row by row: the pixel (9, 5) lies in 1 * 4 + 2 = 6.
        const int cell = (y / 4) * 4 + x / 4;
        return Color4B(static_cast<uint8_t>(cell * 30), static_cast<uint8_t>(255 - cell * 30), 0, 255);
    }));
    Label* label = Label::createWithCharMap("fonts/digits.png", 4, 4, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelKind(), LabelKind::CHAR_MAP);
    // "6" is cell 6 with colour (180, 75, 0), taken from the second row, and "1" is cell 1 with
    // (30, 225, 0). The sample at x = 9 lies past the 8-point text.
    label->setString("61");
    label->setAnchorPoint(Vec2::ZERO);
    EXPECT_TRUE(label->getContentSize().equals(Size(8, 4)));
    drawFrame(label);
    EXPECT_TRUE(test::PixelNear(readPixel(1, 1), Pixel{180, 75, 0, 255}));
    EXPECT_TRUE(test::PixelNear(readPixel(6, 2), Pixel{30, 225, 0, 255}));
    EXPECT_TRUE(test::PixelNear(readPixel(9, 2), Pixel{0, 0, 0, 0}));
}

TEST_F(LabelTest, BadCharacterMapsGiveNull) {
    ASSERT_TRUE(test::writeColorPNG(dir.file("fonts/grid.png"), 16, 8, [](int, int) { return Color4B::WHITE; }));
    EXPECT_EQ(Label::createWithCharMap("fonts/grid.png", 0, 4, '0'), nullptr);
    EXPECT_EQ(Label::createWithCharMap("fonts/grid.png", 4, -1, '0'), nullptr);
    EXPECT_EQ(Label::createWithCharMap("fonts/none.png", 4, 4, '0'), nullptr);
    EXPECT_EQ(Label::createWithCharMap(static_cast<Texture2D*>(nullptr), 4, 4, '0'), nullptr);
    // Cells larger than the image: no font at all rather than one without letters.
    EXPECT_EQ(Label::createWithCharMap("fonts/grid.png", 64, 64, '0'), nullptr);
    // One pixel too wide is enough to be refused: no whole cell of 17 fits into 16.
    EXPECT_EQ(Label::createWithCharMap("fonts/grid.png", 17, 8, '0'), nullptr);

    // A valid description that the cases below alter in one place each. 48 is the code of "0".
    const std::string plist = "<plist><dict><key>textureFilename</key><string>grid.png</string>"
                              "<key>itemWidth</key><integer>4</integer><key>itemHeight</key><integer>4</integer>"
                              "<key>firstChar</key><integer>48</integer></dict></plist>";
    ASSERT_TRUE(test::writeFile(dir.file("fonts/grid.plist"), plist));
    Label* fromPlist = Label::createWithCharMap("fonts/grid.plist");
    ASSERT_NE(fromPlist, nullptr);
    fromPlist->setString("07");
    EXPECT_TRUE(fromPlist->getContentSize().equals(Size(8, 4)));
    // The first "4</integer>" in the text belongs to itemWidth, so this makes the width 0 and
    // leaves the height at 4. The edit works on a copy, which keeps the original for the next
    // case.
    ASSERT_TRUE(test::writeFile(dir.file("fonts/zero.plist"), std::string(plist).replace(plist.find("4</integer>"), 1, "0")));
    EXPECT_EQ(Label::createWithCharMap("fonts/zero.plist"), nullptr);
    // Both file names have eight characters, and the new one names an image that does not exist.
    ASSERT_TRUE(test::writeFile(dir.file("fonts/noimage.plist"),
                                std::string(plist).replace(plist.find("grid.png"), 8, "gone.png")));
    EXPECT_EQ(Label::createWithCharMap("fonts/noimage.plist"), nullptr);
}

TEST_F(LabelTest, TrueTypeTextDrawsInItsColour) {
    Label* label = Label::createWithTTF(kBlock, test::dejaVuSans(), 12);
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(2, 1));
    label->setTextColor(Color4B(255, 0, 0, 255));
    const Size size = label->getContentSize();
    // Stops here if the glyph is too small for its middle to be a reliable sample.
    ASSERT_GT(size.width, 4);
    drawFrame(label);
    // The label stands at (2, 1), so that offset is added to half its size to reach the middle of
    // the block.
    const Pixel centre = readPixel(2 + static_cast<int>(size.width / 2), 1 + static_cast<int>(size.height / 2));
    EXPECT_TRUE(test::PixelNear(centre, Pixel{255, 0, 0, 255}, 8));
    // Nothing beside or above the block.
    EXPECT_TRUE(isTransparent(readPixel(0, 8)));
    EXPECT_TRUE(isTransparent(readPixel(14, 8)));
    EXPECT_TRUE(isTransparent(readPixel(6, 15)));
}

// Glyph cells larger than an atlas page are cut to the page: at huge sizes no quad of the
// label samples outside its page, and the label still draws, cut at the page's edge.
TEST_F(LabelTest, HugeSizesSampleOnlyInsideTheirPages) {
    for (float size : {600.0f, 1000.0f}) {
        SCOPED_TRACE(size);
        // Four characters, which must give four quads over all pages together.
        Label* label = Label::createWithTTF(std::string(kBlock) + "W|g", test::dejaVuSans(), size);
        ASSERT_NE(label, nullptr);
        label->setAnchorPoint(Vec2::ZERO);
        drawFrame(label);

        // The label is itself the batch of the first page; further pages are child batches. The
        // cast skips children that are not batches, such as letter sprites.
        std::vector<SpriteBatchNode*> pages{label};
        for (Node* child : label->getChildren())
            if (auto* page = dynamic_cast<SpriteBatchNode*>(child)) pages.push_back(page);
        int quads = 0;
        for (SpriteBatchNode* page : pages) {
            TextureAtlas* atlas = page->getTextureAtlas();
            // i restarts on each page while quads runs on, so a failure message names the quad by
            // its number over all pages.
            for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i, ++quads) {
                const V3F_C4B_T2F_Quad& q = atlas->getQuads()[i];
                // The corners are tested one by one, because a cut that corrects one side alone
                // would still sample outside the page.
                for (const V3F_C4B_T2F* corner : {&q.bl, &q.br, &q.tl, &q.tr}) {
                    EXPECT_GE(corner->texCoords.u, 0.0f) << "quad " << quads;
                    EXPECT_LE(corner->texCoords.u, 1.0f) << "quad " << quads;
                    EXPECT_GE(corner->texCoords.v, 0.0f) << "quad " << quads;
                    EXPECT_LE(corner->texCoords.v, 1.0f) << "quad " << quads;
                }
            }
        }
        EXPECT_EQ(quads, 4);

        // The block's bottom edge, where the page cut it, at the surface's middle row.
        const V3F_C4B_T2F_Quad& block = label->getTextureAtlas()->getQuads()[0];
        EXPECT_FLOAT_EQ(block.tl.vertices.y - block.bl.vertices.y, 512.0f) << "the cell is as tall as a page";
        // The vertices are in label coordinates, with the anchor at zero. Subtracting the block's
        // middle and its bottom edge from 8 moves that edge to y 8, centred on x 8: rows 8 and up
        // are white and row 7 is clear.
        label->setPosition(Vec2(8 - (block.bl.vertices.x + block.br.vertices.x) / 2, 8 - block.bl.vertices.y));
        drawFrame(label);
        // Drawing glyphs of this size must not leave a GL error behind either.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(isWhite(readPixel(8, 12)));
        EXPECT_TRUE(isWhite(readPixel(8, 8)));
        EXPECT_TRUE(isTransparent(readPixel(8, 7)));
        EXPECT_TRUE(isTransparent(readPixel(8, 2)));
    }
}

TEST_F(LabelTest, SystemFontTextDrawsAsOneSprite) {
    Label* label = Label::createWithSystemFont(kBlock, "DejaVu Sans", 12);
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    const Size size = label->getContentSize();
    ASSERT_NE(label->getTextSprite(), nullptr);
    // The sprite holds the whole text as one image, so label and sprite have the same size.
    EXPECT_TRUE(size.equals(label->getTextSprite()->getContentSize()));
    drawFrame(label);
    EXPECT_TRUE(isWhite(readPixel(static_cast<int>(size.width / 2), static_cast<int>(size.height / 2))));
    EXPECT_TRUE(isTransparent(readPixel(15, 15)));

    // The shadow sprite sits behind, moved by the offset.
    label->enableShadow(Color4B(0, 255, 0, 255), Size(3, -3));
    drawFrame(label);
    ASSERT_NE(label->getShadowNode(), nullptr);
    // Green without red or blue picks out the shadow, since the white text has a high value in
    // each channel. The text itself is counted separately below.
    EXPECT_GT(countPixels([](const Pixel& p) { return p[1] > 200 && p[0] < 50 && p[2] < 50; }), 0);
    EXPECT_GT(countPixels(isWhite), 0);
}

TEST_F(LabelTest, OutlineDrawsAroundTheText) {
    Label* label = Label::createWithTTF(kBlock, test::dejaVuSans(), 8);
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(2, 2));
    label->enableOutline(Color4B(0, 0, 255, 255), 0);
    // An outline of width 0 is not taken as an effect, and the label stays plain.
    EXPECT_EQ(label->getLabelEffectType(), TextEffect::PLAIN);
    label->enableOutline(Color4B(0, 0, 255, 255), 2);
    EXPECT_EQ(label->getLabelEffectType(), TextEffect::OUTLINED);
    EXPECT_EQ(programName(label), GLProgram::SHADER_NAME_LABEL_OUTLINE);
    // The width is also part of the font configuration, so disabling the effect has to put it back
    // to 0 along with the shader.
    EXPECT_EQ(label->getTTFConfig().outlineSize, 2);
    drawFrame(label);
    // Blue pixels with little red and green are outline alone; the white text is checked next, so
    // neither may cover the other completely.
    EXPECT_GT(countPixels([](const Pixel& p) { return p[2] > 200 && p[0] < 60 && p[1] < 60; }), 0);
    EXPECT_GT(countPixels(isWhite), 0);

    label->disableEffect();
    EXPECT_EQ(label->getTTFConfig().outlineSize, 0);
    EXPECT_EQ(programName(label), GLProgram::SHADER_NAME_LABEL_NORMAL);
}

TEST_F(LabelTest, ShadowOfAnAtlasLabelDrawsBeforeTheText) {
    Label* label = Label::createWithTTF(kBlock, test::dejaVuSans(), 8);
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    // Starting at y 5 leaves room for the shadow, which lands 3 to the right and 3 down at (5, 2),
    // still on the surface.
    label->setPosition(Vec2(2, 5));
    label->enableShadow(Color4B(0, 255, 0, 255), Size(3, -3), 5);
    drawFrame(label);
    EXPECT_GT(countPixels([](const Pixel& p) { return p[1] > 200 && p[0] < 50 && p[2] < 50; }), 0);
    EXPECT_GT(countPixels(isWhite), 0);
    // Text colour and opacity are back after the shadow pass.
    EXPECT_EQ(label->getDisplayedOpacity(), 255);
    EXPECT_EQ(label->getColor(), Color3B::WHITE);
}

TEST_F(LabelTest, GlowSwitchesToADistanceField) {
    Label* bitmap = Label::createWithBMFont("fonts/layout.fnt", "ab");
    ASSERT_NE(bitmap, nullptr);
    bitmap->enableGlow(Color4B::WHITE);
    // A glow needs a distance field, which a bitmap font has none of, so the request leaves this
    // label plain.
    EXPECT_EQ(bitmap->getLabelEffectType(), TextEffect::PLAIN);

    Label* label = Label::createWithTTF(kBlock, test::dejaVuSans(), 12);
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    label->enableGlow(Color4B(255, 0, 0, 255));
    // enableGlow changes the font configuration by itself; the caller does not have to ask for
    // distance-field glyphs.
    EXPECT_TRUE(label->getTTFConfig().distanceFieldEnabled);
    EXPECT_EQ(label->getLabelEffectType(), TextEffect::GLOWING);
    EXPECT_EQ(programName(label), GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW);
    drawFrame(label);
    EXPECT_GT(countPixels([](const Pixel& p) { return p[3] > 100; }), 0);
}

TEST_F(LabelTest, DistanceFieldScaleIsHiddenBehindGetScale) {
    TTFConfig config(test::dejaVuSans().c_str(), 25, GlyphCollection::DYNAMIC, nullptr, true);
    Label* label = Label::createWithTTF(config, kBlock);
    ASSERT_NE(label, nullptr);
    // Distance-field glyphs are kept at 50 pixels here, so a font size of 25 needs an inner scale
    // of 25 / 50 = 0.5.
    EXPECT_EQ(label->getFontScale(), 0.5f);
    EXPECT_EQ(programName(label), GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL);
    label->setScale(2);
    EXPECT_EQ(label->getScale(), 2);
    EXPECT_EQ(label->getScaleX(), 2);
    // The matrix holds the product of both scales, 2 * 0.5 = 1, while getScale reports the 2 that
    // was set. Code that needs the true drawn scale has to use the transform.
    EXPECT_EQ(label->getNodeToParentTransform().m[0], 1);

    // Drawn at scale 1 / 0.5 the 50-pixel glyph covers the whole surface.
    label->setAnchorPoint(Vec2::ZERO);
    label->setScale(1);
    label->setPosition(Vec2(-2, -4));
    drawFrame(label);
    EXPECT_TRUE(isWhite(readPixel(6, 8)));
    // 0.25 times the inner 0.5 shrinks the 50-pixel glyph to about 6 pixels, so the pixel (12, 12)
    // is no longer covered.
    label->setScale(0.25f);
    drawFrame(label);
    EXPECT_TRUE(isTransparent(readPixel(12, 12)));
}

}  // namespace
}  // namespace stage

namespace stage {
namespace {

// A TrueType label whose atlas needs more than one page.
Label* multiPageLabel() {
    // 26 + 26 + 10 = 62 different characters, so no glyph is reused and at size 90 they overflow a
    // single page. The purge test below expects the same 62 as its number of quads.
    std::string text;
    for (char c = 'A'; c <= 'Z'; ++c) text += c;
    for (char c = 'a'; c <= 'z'; ++c) text += c;
    for (char c = '0'; c <= '9'; ++c) text += c;
    return Label::createWithTTF(text, test::dejaVuSans(), 90);
}

TEST_F(LabelTest, PurgeOfAMultiPageAtlasRebuildsRunningLabels) {
    Director::getInstance()->getEventDispatcher()->setEnabled(true);
    Label* label = multiPageLabel();
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    FontAtlas* before = label->getFontAtlas();
    // The case is pointless with one page, so the test stops if the font or page size ever changes
    // that.
    ASSERT_GT(before->getTextures().size(), 1u);
    EXPECT_GT(label->getChildrenCount(), 0);  // the batches of pages 1 and up
    // Entering makes the label a running node without a scene around it. The next test leaves this
    // call out, and there the label keeps its old atlas.
    label->onEnter();

    Director::getInstance()->purgeCachedData();
    EXPECT_NE(label->getFontAtlas(), nullptr);
    // The old pointer is compared but not followed, because the purge may have freed the atlas
    // behind it.
    EXPECT_NE(label->getFontAtlas(), before);
    EXPECT_EQ(label->getLabelKind(), LabelKind::TRUETYPE);
    // The layout is rebuilt on the new atlas: every letter has its quad on some page.
    label->getContentSize();
    // The first page's quads are in the label's own atlas and the others in the child batches, so
    // both have to be added up.
    ssize_t quads = label->getTextureAtlas()->getTotalQuads();
    for (Node* child : label->getChildren())
        if (auto* page = dynamic_cast<SpriteBatchNode*>(child)) quads += page->getTextureAtlas()->getTotalQuads();
    EXPECT_EQ(quads, 62);
    // Pairs with the onEnter above, so the label does not stay running after the test.
    label->onExit();
}

TEST_F(LabelTest, LabelOutOfTheSceneKeepsItsAtlasThroughAPurge) {
    Director::getInstance()->getEventDispatcher()->setEnabled(true);
    Label* label = multiPageLabel();
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    FontAtlas* before = label->getFontAtlas();
    Director::getInstance()->purgeCachedData();
    // Without onEnter the label is not running, and the purge must leave it with an atlas that it
    // can still use.
    EXPECT_EQ(label->getFontAtlas(), before);
}

TEST_F(LabelTest, ClipMarginTrimsTheLineBox) {
    // The letters a, c and e have neither tall strokes nor descenders, so a line box trimmed to
    // them is clearly lower than the full line.
    Label* label = Label::createWithTTF("ace", test::dejaVuSans(), 12);
    ASSERT_NE(label, nullptr);
    const Size full = label->getContentSize();
    label->setClipMarginEnabled(true);
    label->setString("acex");  // a new layout reads the flag
    // Setting the text that is already there does nothing, so the detour over "acex" is needed to
    // have "ace" laid out again with the flag on.
    label->setString("ace");
    const Size clipped = label->getContentSize();
    // Trimming works on the height alone and leaves the advance widths as they were.
    EXPECT_EQ(clipped.width, full.width);
    EXPECT_LT(clipped.height, full.height);

    // Only TrueType labels clip.
    Label* bitmap = Label::createWithBMFont("fonts/layout.fnt", "ab");
    ASSERT_NE(bitmap, nullptr);
    bitmap->setClipMarginEnabled(true);
    // The flag is accepted on a bitmap-font label but has no effect: the line keeps its full
    // height of 20.
    EXPECT_EQ(bitmap->getContentSize().height, 20);
}

// A system-font label answers its size from a layout alone and draws its text only when
// its sprite is needed, at the size it measured.
TEST_F(LabelTest, SystemFontLabelMeasuresBeforeItDraws) {
    // One layout to measure and then draw. A width or height of 0 sets no limit in that direction,
    // and an outline of 0 leaves the effect off.
    struct Case {
        const char* name;
        const char* text;
        float fontSize;
        unsigned int width;
        unsigned int height;
        TextVAlignment vertical;
        int outline;
    };
    const Case cases[] = {
        {"plain", "Score 42", 10, 0, 0, TextVAlignment::TOP, 0},
        {"wrapped", "several words wrapped in a box", 12, 40, 0, TextVAlignment::TOP, 0},
        {"taller box, centred", "ab", 14, 0, 60, TextVAlignment::CENTER, 0},
        {"two lines", "one\ntwo", 12, 0, 0, TextVAlignment::BOTTOM, 0},
        {"outlined", "Hi", 16, 0, 0, TextVAlignment::TOP, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting text and size differ from those in the cases, so the setters below have
        // real changes to make before anything is measured.
        Label* label = Label::createWithSystemFont("x", "DejaVu Sans", 8);
        ASSERT_NE(label, nullptr);
        // Each setter lays the text out again.
        label->setString(c.text);
        label->setSystemFontSize(c.fontSize);
        label->setDimensions(c.width, c.height);
        label->setVerticalAlignment(c.vertical);
        if (c.outline > 0) label->enableOutline(Color4B::RED, c.outline);
        // Asking for the size runs the layout with the final settings. It must not create the
        // sprite, which the child count of 0 below confirms.
        const Size measured = label->getContentSize();
        EXPECT_GT(measured.width, 0);
        EXPECT_GT(measured.height, 0);
        EXPECT_EQ(label->getChildrenCount(), 0) << "drawn before it was needed";
        EXPECT_EQ(label->getLineHeight(), 0);

        // This request does the drawing: the label gains its one child here and not earlier.
        Sprite* sprite = label->getTextSprite();
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(label->getChildrenCount(), 1);
        // Measuring and drawing have to agree exactly. If they differed, a node placed by the
        // measured size would shift once the text was drawn.
        EXPECT_TRUE(measured.equals(sprite->getContentSize()))
            << measured.width << "x" << measured.height << " measured, " << sprite->getContentSize().width << "x"
            << sprite->getContentSize().height << " drawn";
        // The size must also be unchanged when asked after the drawing, so callers may keep the
        // first answer.
        EXPECT_TRUE(measured.equals(label->getContentSize()));
        // Asked again: the same sprite.
        EXPECT_EQ(label->getTextSprite(), sprite);
    }

    // Nothing to draw: no size and no sprite.
    Label* empty = Label::createWithSystemFont("", "DejaVu Sans", 12);
    ASSERT_NE(empty, nullptr);
    // An empty text is a valid label and not a failed creation: the size is zero and the request
    // for a sprite gives null.
    EXPECT_TRUE(empty->getContentSize().equals(Size::ZERO));
    EXPECT_EQ(empty->getTextSprite(), nullptr);
}

// Drawing makes the sprite of a label that was only measured.
TEST_F(LabelTest, MeasuredSystemFontLabelDrawsWhenVisited) {
    Label* label = Label::createWithSystemFont(kBlock, "DejaVu Sans", 12);
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    // The new size makes the label due for another layout, so the measurement below is for size 14
    // and not for the 12 it was created with.
    label->setSystemFontSize(14);
    const Size size = label->getContentSize();
    EXPECT_EQ(label->getChildrenCount(), 0);
    // Visiting the label for a frame creates the missing sprite without a getTextSprite call, and
    // the text has to appear within the size measured before.
    drawFrame(label);
    EXPECT_EQ(label->getChildrenCount(), 1);
    EXPECT_TRUE(isWhite(readPixel(static_cast<int>(size.width / 2), static_cast<int>(size.height / 2))));
}

}  // namespace
}  // namespace stage
