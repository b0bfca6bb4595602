/*
 * Checks FontFreeType against FreeType itself: most tests build an atlas from DejaVu Sans, render
 * the same glyph through a separate FreeType face and compare metrics and pixels. Plain, outlined
 * and distance-field fonts are covered, as are spaces, characters the font lacks and kerning. The
 * last two tests are about lifetime: fonts of one file share its bytes, and shutting the library
 * down must not break a font that is still in use.
 */
#include "TextTestSupport.h"

#include "stage/text/DistanceMap.h"
#include "stage/text/FontAtlas.h"
#include "stage/text/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace stage {
namespace {

// FreeType's own answer for one glyph of DejaVu Sans, for comparison.
struct Reference {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    explicit Reference(int pixelSize) {
        FT_Init_FreeType(&library);
        FT_New_Face(library, test::dejaVuSans().c_str(), 0, &face);
        // FreeType takes sizes in 1/64 of a point, and at 72 dpi a point is a pixel: size 24 is
        // passed as 1536 and gives a face of 24 pixels.
        FT_Set_Char_Size(face, pixelSize * 64, pixelSize * 64, 72, 72);
    }
    ~Reference() {
        // The face belongs to the library, so it is closed first.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // Returns the face's own glyph slot, not a copy: the next call overwrites it, and it is gone
    // once this object is destroyed.
    const FT_GlyphSlotRec& render(char16_t c, FT_Int32 flags = FT_LOAD_RENDER) {
        FT_Load_Char(face, c, flags);
        return *face->glyph;
    }
};

using FontFreeTypeTest = test::TextGLTest;

TEST_F(FontFreeTypeTest, CellsAndAdvancesFollowTheFontMetrics) {
    FontAtlas* atlas = test::dejaVuAtlas(24);
    ASSERT_NE(atlas, nullptr);
    auto* font = static_cast<FontFreeType*>(atlas->getFont());
    Reference ref(24);
    // Metrics come in 26.6 fixed point; shifting right by 6 drops the fraction and leaves whole
    // pixels.
    EXPECT_EQ(font->getFontMaxHeight(), ref.face->size->metrics.height >> 6);
    EXPECT_EQ(font->getFontAscender(), ref.face->size->metrics.ascender >> 6);
    EXPECT_EQ(atlas->getCommonLineHeight(), font->getFontMaxHeight());
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"AgW.j"));

    for (char16_t c : std::u16string(u"AgW.j")) {
        SCOPED_TRACE(static_cast<char>(c));
        FontLetterDefinition def;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(c, def));
        const FT_GlyphSlotRec& glyph = ref.render(c);
        EXPECT_TRUE(def.isValid);
        EXPECT_EQ(def.width, glyph.metrics.width >> 6);
        EXPECT_EQ(def.height, glyph.metrics.height >> 6);
        EXPECT_EQ(def.offsetX, glyph.metrics.horiBearingX >> 6);
        // FreeType measures the bearing upwards from the baseline, the atlas measures the offset
        // downwards from the top of the line. With an ascender of 22 and a bearing of 17 the glyph
        // starts 5 pixels down.
        EXPECT_EQ(def.offsetY, font->getFontAscender() - (glyph.metrics.horiBearingY >> 6));
        EXPECT_EQ(def.advance, glyph.metrics.horiAdvance >> 6);
        EXPECT_EQ(def.pageIndex, 0);
        // The page holds FreeType's coverage at the cell.
        const unsigned char* page = atlas->getCurrentPageData();
        // The two buffers have different row lengths: 512 bytes in the page, pitch bytes in
        // FreeType's bitmap. For a cell at u = 20, v = 0, glyph pixel (3, 2) is page byte 2 * 512
        // + 23 = 1047.
        for (unsigned int y = 0; y < glyph.bitmap.rows; ++y)
            for (unsigned int x = 0; x < glyph.bitmap.width; ++x)
                ASSERT_EQ(page[(int(def.v) + y) * 512 + int(def.u) + x], glyph.bitmap.buffer[y * glyph.bitmap.pitch + x])
                    << x << "," << y;
    }
    atlas->release();
}

TEST_F(FontFreeTypeTest, OutlinePagesCarryTheOutlineAndTheGlyph) {
    FontAtlas* atlas = test::dejaVuAtlas(20, false, 2);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getCurrentPageDataSize(), 512 * 512 * 2);
    EXPECT_EQ(atlas->getTexture(0)->getPixelFormat(), PixelFormat::AI88);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"O"));
    FontLetterDefinition def;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'O', def));
    Reference ref(20);
    const FT_GlyphSlotRec& plain = ref.render(u'O');
    // The outline is wider than the glyph by about the outline on each side.
    EXPECT_GE(def.width, plain.bitmap.width + 2);
    // The outline widens the cell but not the advance, so outlined text keeps the spacing of plain
    // text.
    EXPECT_EQ(def.advance, plain.metrics.horiAdvance >> 6);

    // Both channels are drawn, the outline around the glyph, centred on it.
    const unsigned char* page = atlas->getCurrentPageData();
    // Index 0 is the first byte of a pixel, the outline, and index 1 the second, the glyph. cx and
    // cy add up positions weighted by brightness; divided by sum they give the centre of each
    // shape.
    double sum[2] = {0, 0}, cx[2] = {0, 0}, cy[2] = {0, 0};
    int count[2] = {0, 0};
    for (int y = 0; y < int(def.height); ++y) {
        for (int x = 0; x < int(def.width); ++x) {
            for (int ch = 0; ch < 2; ++ch) {
                const int v = page[((int(def.v) + y) * 512 + int(def.u) + x) * 2 + ch];
                if (v) count[ch]++;
                sum[ch] += v;
                cx[ch] += v * x;
                cy[ch] += v * y;
            }
        }
    }
    EXPECT_GT(count[1], 0);
    // The outline reaches beyond the glyph, so it must light more pixels.
    EXPECT_GT(count[0], count[1]);
    // One pixel of tolerance on each axis: a glyph drawn off-centre in its outline would exceed
    // it.
    EXPECT_NEAR(cx[0] / sum[0], cx[1] / sum[1], 1.0);
    EXPECT_NEAR(cy[0] / sum[0], cy[1] / sum[1], 1.0);
    atlas->release();
}

TEST_F(FontFreeTypeTest, OutlineSizeFollowsTheContentScale) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontFreeType* font = FontFreeType::create(test::dejaVuSans(), 10, GlyphCollection::DYNAMIC, nullptr, false, 2);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getOutlineSize(), 4.0f);  // a stroker radius of 256 in 26.6 units
    // The face is sized in pixels: 10 points on a 2x display.
    Reference ref(20);
    EXPECT_EQ(font->getFontMaxHeight(), ref.face->size->metrics.height >> 6);
    font->release();
}

// The padding of 6 is the total for both sides, so the cell is 6 wider and 6 taller than the
// glyph, which itself starts 3 columns in.
TEST_F(FontFreeTypeTest, DistanceFieldGlyphsArePaddedWithTheirEdgeAtTheMiddle) {
    FontAtlas* atlas = test::dejaVuAtlas(50, true);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLetterPadding(), 6);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"."));
    FontLetterDefinition def;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'.', def));
    Reference ref(50);
    // Hinting is switched off to match how distance-field glyphs are rendered; a hinted reference
    // could differ in size and coverage.
    const FT_GlyphSlotRec& glyph = ref.render(u'.', FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT);
    EXPECT_EQ(def.width, (glyph.metrics.width >> 6) + 6);
    EXPECT_EQ(def.height, (glyph.metrics.height >> 6) + 6);
    EXPECT_EQ(def.offsetX, (glyph.metrics.horiBearingX >> 6) + 3);

    // Where FreeType's coverage is about half, the field is about 128; full coverage lies
    // above it, the padding below.
    const unsigned char* page = atlas->getCurrentPageData();
    // Takes glyph coordinates. The + 3 skips the left padding, so x = -3 is the cell's first
    // column; y needs no shift, because the extra rows lie below the glyph.
    auto field = [&](int x, int y) { return int(page[(int(def.v) + y) * 512 + int(def.u) + 3 + x]); };
    int edges = 0;
    for (unsigned int y = 0; y < glyph.bitmap.rows; ++y) {
        for (unsigned int x = 0; x < glyph.bitmap.width; ++x) {
            const int coverage = glyph.bitmap.buffer[y * glyph.bitmap.pitch + x];
            // Coverage of 97 to 159 counts as about half, which places the glyph's edge close to
            // the pixel's centre.
            if (coverage > 96 && coverage < 160) {
                EXPECT_NEAR(field(x, y), 128, 12) << x << "," << y;
                edges++;
            }
            if (coverage == 255) {
                EXPECT_GT(field(x, y), 128);
            }
        }
    }
    // Without any half-covered pixel the edge check above would never have run.
    EXPECT_GT(edges, 0);
    EXPECT_LT(field(-3, 0), 128);
    EXPECT_LT(field(0, int(glyph.bitmap.rows) + 5), 128);
    atlas->release();
}

// Prepares the same two letters with and without a space and a missing character between them, so
// that the place of B shows what those two cost.
TEST_F(FontFreeTypeTest, SpacesAndMissingCharacters) {
    FontAtlas* withGaps = test::dejaVuAtlas(24);
    FontAtlas* without = test::dejaVuAtlas(24);
    ASSERT_NE(withGaps, nullptr);
    ASSERT_NE(without, nullptr);
    ASSERT_TRUE(withGaps->prepareLetterDefinitions(u"A \uFFFFB"));
    ASSERT_TRUE(without->prepareLetterDefinitions(u"AB"));

    FontLetterDefinition space;
    ASSERT_TRUE(withGaps->getLetterDefinitionForChar(u' ', space));
    EXPECT_TRUE(space.isValid);
    // A space has nothing to draw but still moves the pen, so its cell is empty and its advance is
    // not.
    EXPECT_EQ(space.width, 0);
    EXPECT_EQ(space.height, 0);
    EXPECT_GT(space.advance, 0);

    FontLetterDefinition missing;
    // The lookup succeeds even though the font lacks the character: the atlas has recorded an
    // entry for it. Callers have to read isValid, not just the return value.
    ASSERT_TRUE(withGaps->getLetterDefinitionForChar(u'\uFFFF', missing));
    EXPECT_FALSE(missing.isValid);
    EXPECT_EQ(missing.advance, 0);
    EXPECT_EQ(missing.width, 0);

    // Each of the two moved the page origin right by one pixel.
    FontLetterDefinition b1;
    FontLetterDefinition b2;
    ASSERT_TRUE(withGaps->getLetterDefinitionForChar(u'B', b1));
    ASSERT_TRUE(without->getLetterDefinitionForChar(u'B', b2));
    EXPECT_EQ(b1.u, b2.u + 2);
    withGaps->release();
    without->release();
}

TEST_F(FontFreeTypeTest, KerningOfPairs) {
    FontFreeType* font = FontFreeType::create(test::dejaVuSans(), 30, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    Reference ref(30);
    // Stays 0 if the face reports no kerning, and the font is then expected to report none either.
    int expected = 0;
    if (FT_HAS_KERNING(ref.face)) {
        FT_Vector v{};
        FT_Get_Kerning(ref.face, FT_Get_Char_Index(ref.face, 'A'), FT_Get_Char_Index(ref.face, 'V'),
                       FT_KERNING_DEFAULT, &v);
        // The kerning vector is in 1/64 of a pixel as well, so -192 would become -3.
        expected = int(v.x >> 6);
    }
    int count = 0;
    std::unique_ptr<int[]> kerning(font->getHorizontalKerningForTextUTF16(u"AV", count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(kerning[0], 0);
    EXPECT_EQ(kerning[1], expected);
    // A character the font lacks has no pair to look up, which gives 0 and not an error.
    EXPECT_EQ(font->getHorizontalKerningForChars('A', 0xFFFF), 0);
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", count), nullptr);
    font->release();
}

TEST_F(FontFreeTypeTest, FontsOfOneFileShareItsBytes) {
    const std::string file = test::dejaVuSans();
    FontFreeType* a = FontFreeType::create(file, 12, GlyphCollection::DYNAMIC, nullptr);
    FontFreeType* b = FontFreeType::create(file, 30, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Counts the fonts using the file's bytes, whatever their size: 12 and 30 share one copy. Each
    // release lowers the count, and at 0 nothing of the file is held.
    EXPECT_EQ(FontFreeType::getFontDataReferenceCount(file), 2u);
    a->release();
    EXPECT_EQ(FontFreeType::getFontDataReferenceCount(file), 1u);
    // The survivor still renders from the shared bytes.
    long w = 0, h = 0;
    Rect rect;
    int advance = 0;
    // Asks for a glyph after the other font has gone; this would fail if the first release had
    // taken the bytes with it.
    EXPECT_NE(b->getGlyphBitmap('g', w, h, rect, advance), nullptr);
    b->release();
    EXPECT_EQ(FontFreeType::getFontDataReferenceCount(file), 0u);
}

TEST_F(FontFreeTypeTest, ShutdownWaitsForLiveFonts) {
    FontFreeType* font = FontFreeType::create(test::dejaVuSans(), 12, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    // Called while a font is alive, so closing the library is put off until that font's release
    // below. Closing it here would leave the font with a dead face.
    FontFreeType::shutdownFreeType();
    // The face still works: the library closes when the font goes.
    long w = 0, h = 0;
    Rect rect;
    int advance = 0;
    EXPECT_NE(font->getGlyphBitmap('a', w, h, rect, advance), nullptr);
    font->release();
    // The library has closed by now, so creating another font must open it again.
    FontFreeType* next = FontFreeType::create(test::dejaVuSans(), 12, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(next, nullptr);
    next->release();
}

}  // namespace
}  // namespace stage
