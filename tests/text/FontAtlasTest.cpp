/*
 * Checks how a font atlas packs glyph cells into 512 x 512 pages, using atlases made from DejaVu
 * Sans. prepareLetterDefinitions has to come first: it draws the glyphs of a text into pages and
 * records their cells, which the tests then look up and compare with each other and with the page
 * edges. Sizes are picked to force new rows, new pages, cells taller than a line and glyphs larger
 * than a page. The last test compares the texture held by GL with the atlas's own copy.
 */
#include "TextTestSupport.h"

#include "stage/text/FontAtlas.h"
#include "stage/text/FontFreeType.h"

#include <algorithm>

namespace stage {
namespace {

class FontAtlasTest : public test::TextGLTest {
protected:
    // 62 letters and digits plus 12 signs, with none repeated, so each character gets a cell of
    // its own and neighbours in the text are placed one after the other.
    static std::u16string alphabet() {
        std::u16string text;
        for (char16_t c = 'A'; c <= 'Z'; ++c) text += c;
        for (char16_t c = 'a'; c <= 'z'; ++c) text += c;
        for (char16_t c = '0'; c <= '9'; ++c) text += c;
        return text + u"|[]{}()@&%$#";
    }

    // Keeps the order of the text: entry i belongs to character i. The text must have been
    // prepared before, as each lookup is expected to succeed.
    static std::vector<FontLetterDefinition> definitions(FontAtlas* atlas, const std::u16string& text) {
        std::vector<FontLetterDefinition> out;
        for (char16_t c : text) {
            FontLetterDefinition def;
            EXPECT_TRUE(atlas->getLetterDefinitionForChar(c, def));
            out.push_back(def);
        }
        return out;
    }

    // Cells of one page never overlap and never leave the page.
    static void expectCellsApartAndInside(const std::vector<FontLetterDefinition>& defs) {
        for (size_t i = 0; i < defs.size(); ++i) {
            const FontLetterDefinition& a = defs[i];
            // An empty cell, such as that of a space, covers no pixels and cannot overlap another.
            if (a.width == 0) continue;
            EXPECT_GE(a.u, 0);
            EXPECT_GE(a.v, 0);
            EXPECT_LE(a.u + a.width, 512) << "cell " << i;
            EXPECT_LE(a.v + a.height, 512) << "cell " << i;
            for (size_t j = i + 1; j < defs.size(); ++j) {
                const FontLetterDefinition& b = defs[j];
                if (b.width == 0 || a.pageIndex != b.pageIndex) continue;
                // Two cells are apart if one ends before the other starts on at least one axis.
                // Ends are exclusive: a cell at u = 0 of width 10 and one at u = 10 touch but do
                // not overlap.
                const bool apart = a.u + a.width <= b.u || b.u + b.width <= a.u || a.v + a.height <= b.v ||
                                   b.v + b.height <= a.v;
                EXPECT_TRUE(apart) << "cells " << i << " and " << j << " overlap";
            }
        }
    }
};

TEST_F(FontAtlasTest, FirstPageIsEmptyAndOfTheFontsFormat) {
    FontAtlas* plain = test::dejaVuAtlas(12);
    FontAtlas* outline = test::dejaVuAtlas(12, false, 1);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(plain->getTextures().size(), 1u);
    EXPECT_EQ(plain->getTexture(0)->getPixelFormat(), PixelFormat::A8);
    EXPECT_EQ(plain->getTexture(0)->getPixelsWide(), 512);
    // A8 takes one byte per pixel; the AI88 page of the outline font takes two.
    EXPECT_EQ(plain->getCurrentPageDataSize(), 512 * 512);
    EXPECT_EQ(outline->getTexture(0)->getPixelFormat(), PixelFormat::AI88);
    EXPECT_EQ(plain->getTexture(1), nullptr);
    const unsigned char* data = plain->getCurrentPageData();
    // A page has to start as zeros, since pixels that no glyph covers keep their first value.
    EXPECT_TRUE(std::all_of(data, data + plain->getCurrentPageDataSize(), [](unsigned char b) { return b == 0; }));
    EXPECT_TRUE(plain->prepareLetterDefinitions(u""));
    plain->release();
    outline->release();
}

TEST_F(FontAtlasTest, RowsFillLeftToRightThenPagesRollOver) {
    FontAtlas* atlas = test::dejaVuAtlas(90);
    ASSERT_NE(atlas, nullptr);
    const float line = atlas->getCommonLineHeight();
    const std::u16string text = alphabet();
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    const std::vector<FontLetterDefinition> defs = definitions(atlas, text);

    EXPECT_EQ(defs[0].u, 0);
    EXPECT_EQ(defs[0].v, 0);
    int newRows = 0;
    int newPages = 0;
    // Characters are placed in text order, so each cell is judged by the one before it: on a new
    // page, on a new row or further along the same row.
    for (size_t i = 1; i < defs.size(); ++i) {
        const FontLetterDefinition& prev = defs[i - 1];
        const FontLetterDefinition& cur = defs[i];
        SCOPED_TRACE(i);
        if (cur.pageIndex != prev.pageIndex) {
            // The next row would have reached the bottom edge: a new page, from its corner.
            newPages++;
            EXPECT_EQ(cur.pageIndex, prev.pageIndex + 1);
            EXPECT_EQ(cur.u, 0);
            EXPECT_EQ(cur.v, 0);
            // The row after prev would start at v + line and end at v + 2 * line. With a line of
            // 100, a row at 300 lets the next one end at 500 and stay, while a row at 400 would
            // push it to 600, past the page.
            EXPECT_GE(prev.v + line + line, 512);
        } else if (cur.v != prev.v) {
            // It did not fit the rest of the row.
            newRows++;
            EXPECT_EQ(cur.u, 0);
            // The + 1 is the pixel kept free between cells. If prev ends at 480, a cell 31 wide
            // still fits, as 480 + 1 + 31 = 512, and one 32 wide starts a new row.
            EXPECT_GT(prev.u + prev.width + 1 + cur.width, 512);
            EXPECT_GE(cur.v, prev.v + line);
        } else {
            // Within a row the gap is one to three pixels, so cells neither touch nor waste the
            // page.
            EXPECT_GE(cur.u, prev.u + prev.width + 1);
            EXPECT_LE(cur.u, prev.u + prev.width + 3);
        }
    }
    // Makes sure that size 90 did reach the row and page branches; otherwise the loop could pass
    // without having tested them.
    EXPECT_GT(newRows, 2);
    EXPECT_GE(newPages, 1);
    EXPECT_EQ(atlas->getCurrentPage(), defs.back().pageIndex);
    EXPECT_EQ(int(atlas->getTextures().size()), atlas->getCurrentPage() + 1);
    expectCellsApartAndInside(defs);
    atlas->release();
}

TEST_F(FontAtlasTest, DistanceFieldCellsTallerThanTheLineStayApart) {
    // Padding makes cells taller than the line: rows must make room for them and the
    // last row must not run off the page.
    FontAtlas* atlas = test::dejaVuAtlas(50, true);
    ASSERT_NE(atlas, nullptr);
    // U+0489, a combining sign, reaches far above and below the line.
    const std::u16string text = u"\u0489" + alphabet() + u"\u00C5\u00C7\u00FF\u00C0\u00C1";
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    const std::vector<FontLetterDefinition> defs = definitions(atlas, text);
    // Without a cell taller than the line the test would prove nothing about such cells, so their
    // presence is checked as well.
    const bool someTaller = std::any_of(defs.begin(), defs.end(), [&](const FontLetterDefinition& d) {
        return d.height > atlas->getCommonLineHeight();
    });
    EXPECT_TRUE(someTaller);
    expectCellsApartAndInside(defs);
    atlas->release();
}

TEST_F(FontAtlasTest, CellsLargerThanAPageAreClippedToIt) {
    // From 600 on, "|", "g", "j" and U+0489 are taller than a page, and from 1000 "W"
    // and "M" are wider too; at 300 every cell fits and only the row and page rules act.
    struct Case {
        int size;
        int outline;
        bool someClipped;
    };
    // The outline case runs the clipping on pages of two bytes per pixel too.
    const Case cases[] = {{300, 0, false}, {600, 0, true}, {600, 3, true}, {1000, 0, true}};
    const std::u16string text = u"\u0489" + alphabet();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " outline " << c.outline);
        FontAtlas* atlas = test::dejaVuAtlas(c.size, false, c.outline);
        ASSERT_NE(atlas, nullptr);
        ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
        const std::vector<FontLetterDefinition> defs = definitions(atlas, text);
        auto* font = static_cast<FontFreeType*>(atlas->getFont());
        int clipped = 0;
        for (size_t i = 0; i < defs.size(); ++i) {
            const FontLetterDefinition& d = defs[i];
            SCOPED_TRACE(testing::Message() << "cell " << i << ": " << d.width << " x " << d.height);
            if (d.width == 0) continue;
            Texture2D* page = atlas->getTexture(d.pageIndex);
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(page->getContentSize().equals(Size(512, 512)));
            EXPECT_LE(d.u + d.width, 512);
            EXPECT_LE(d.v + d.height, 512);
            // The glyph's own size, cut where the page ends.
            long w = 0, h = 0;
            Rect glyph;
            int advance = 0;
            // Renders the glyph again to learn its uncut size. The bitmap is checked for null but
            // not read, and the advance is not used.
            ASSERT_NE(font->getGlyphBitmap(d.charCode, w, h, glyph, advance), nullptr);
            // A cell keeps the glyph's size up to the page edge: a glyph 560 tall at v = 0 gets a
            // height of 512, one 300 tall keeps its 300.
            EXPECT_EQ(d.width, std::min(glyph.size.width, 512 - d.u));
            EXPECT_EQ(d.height, std::min(glyph.size.height, 512 - d.v));
            if (glyph.size.width > d.width || glyph.size.height > d.height) clipped++;
        }
        // Works both ways: the large sizes must cut something, and size 300 must cut nothing.
        EXPECT_EQ(clipped > 0, c.someClipped) << clipped << " cells clipped";
        expectCellsApartAndInside(defs);
        atlas->release();
    }
}

TEST_F(FontAtlasTest, PagesReadBackFromGLEqualTheirCPUCopy) {
    struct Case {
        const char* name;
        int size;
        bool distanceField;
        int outline;
        int bytes;
    };
    // bytes is the size of one pixel in the page's format: two for the outline font, one for the
    // other two.
    const Case cases[] = {{"plain", 40, false, 0, 1}, {"outline", 30, false, 2, 2}, {"distance field", 50, true, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontAtlas* atlas = test::dejaVuAtlas(c.size, c.distanceField, c.outline);
        ASSERT_NE(atlas, nullptr);
        // Two preparations: the second uploads only the rows it touched.
        ASSERT_TRUE(atlas->prepareLetterDefinitions(u"ABCDEFGHIJ"));
        // The last cell (U+0489, taller than the line in a distance field) reaches below
        // the last row: its rows must reach the GPU too.
        ASSERT_TRUE(atlas->prepareLetterDefinitions(u"KLMNOPQRSTUVWXYZ\u00C5\u00C7gjpqy|\u0489"));
        // The atlas hands out its CPU copy for the current page, so that same page is read back.
        const std::vector<unsigned char> gpu =
            test::readBackPage(atlas->getTexture(atlas->getCurrentPage()), 512, 512, c.bytes);
        const unsigned char* cpu = atlas->getCurrentPageData();
        ASSERT_EQ(int(gpu.size()), atlas->getCurrentPageDataSize());
        // Differences are counted, so a bad upload gives one failure and not up to 512 * 512 * 2 =
        // 524288 of them.
        size_t differing = 0;
        for (size_t i = 0; i < gpu.size(); ++i)
            if (gpu[i] != cpu[i]) differing++;
        EXPECT_EQ(differing, 0u);
        // Two blank pages would be equal as well, so something must have been drawn.
        EXPECT_TRUE(std::any_of(cpu, cpu + gpu.size(), [](unsigned char b) { return b != 0; }));
        atlas->release();
    }
}

}  // namespace
}  // namespace stage
