/*
 * Checks fonts described by .fnt files, starting from one small description written to a temporary
 * directory both as text and as binary. FontFNT loads the description with its page image, makes
 * an atlas whose letters are there without any preparation, and answers kerning for pairs. The
 * cache tests then share such atlases by file and image offset. Loaded configurations can outlast
 * a font, so they are cleared after each test.
 */
#include "TextTestSupport.h"

#include "stage/text/BMFontConfiguration.h"
#include "stage/text/FontAtlas.h"
#include "stage/text/FontAtlasCache.h"
#include "stage/text/FontFNT.h"

#include <memory>

namespace stage {
namespace {

class FontFNTTest : public test::TextGLTest {
protected:
    void SetUp() override {
        TextGLTest::SetUp();
        // Lets "fonts/text.fnt" be found by its relative path, with sheet.png in the same folder.
        FileUtils::getInstance()->addSearchPath(dir.path(), true);
        ASSERT_TRUE(test::writeFile(dir.file("fonts/text.fnt"), test::smallFont().text()));
        ASSERT_TRUE(test::writePNG(dir.file("fonts/sheet.png"), 64, 64));
        ASSERT_TRUE(test::writeFile(dir.file("fonts/binary.fnt"), test::smallFont().binary()));
    }
    void TearDown() override {
        // Each test writes the same file names into a new directory, so data kept from one test
        // must not serve the next.
        FontFNT::purgeCachedData();
        TextGLTest::TearDown();
    }

    test::TempDir dir;
};

TEST_F(FontFNTTest, AtlasDefinitionsAreInPointsWithOffsetsInPixels) {
    // At a scale of 2 points and pixels differ, so a value given in the wrong unit comes out twice
    // or half as large.
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontFNT* font = FontFNT::create("fonts/text.fnt");
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getCommonLineHeight(), 20);
    ASSERT_NE(atlas->getTexture(0), nullptr);
    EXPECT_EQ(atlas->getTextures().size(), 1u);

    FontLetterDefinition a;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
    EXPECT_TRUE(a.isValid);
    EXPECT_EQ(a.u, 5);
    EXPECT_EQ(a.v, 10);
    EXPECT_EQ(a.width, 15);
    EXPECT_EQ(a.height, 20);
    EXPECT_EQ(a.offsetX, -2);
    EXPECT_EQ(a.offsetY, 5);
    EXPECT_EQ(a.advance, 28);
    EXPECT_EQ(a.pageIndex, 0);

    FontLetterDefinition missing;
    // Set to true beforehand, so the check below shows that a failed lookup clears the flag
    // itself.
    missing.isValid = true;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'Z', missing));
    EXPECT_FALSE(missing.isValid);
    // Purging leaves a bitmap-font atlas alone.
    atlas->purgeTexturesAtlas();
    EXPECT_EQ(atlas->getTextures().size(), 1u);
    // Made outside the cache: the cache does not release it.
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(atlas));
    atlas->release();
}

TEST_F(FontFNTTest, KerningMovesTheSecondLetterOfEachPair) {
    for (const char* file : {"fonts/text.fnt", "fonts/binary.fnt"}) {
        SCOPED_TRACE(file);
        FontFNT* font = FontFNT::create(file);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getHorizontalKerningForChars('A', 'V'), -3);
        EXPECT_EQ(font->getHorizontalKerningForChars('V', 'A'), -2);
        EXPECT_EQ(font->getHorizontalKerningForChars('A', 'e'), 0);

        // Starts at a value no text can have, which shows that the call writes the count.
        int count = -1;
        // Entry i is the kerning between letters i - 1 and i, so the first is 0. In "AVAe" the V
        // after A gets -3, the A after V gets -2 and the e after A gets 0. The order within a pair
        // matters, and the caller owns the array.
        std::unique_ptr<int[]> kerning(font->getHorizontalKerningForTextUTF16(u"AVAe", count));
        ASSERT_EQ(count, 4);
        EXPECT_EQ(kerning[0], 0);
        EXPECT_EQ(kerning[1], -3);
        EXPECT_EQ(kerning[2], -2);
        EXPECT_EQ(kerning[3], 0);
        EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", count), nullptr);
        EXPECT_EQ(count, 0);
    }
}

TEST_F(FontFNTTest, AMissingPageImageFailsButKeepsTheConfiguration) {
    ASSERT_TRUE(test::writeFile(dir.file("fonts/nopage.fnt"), test::smallFont("absent.png").text()));
    // The description itself is fine, only its image is absent. No font and no cache entry may
    // come of it, yet the configuration can still be loaded on its own below.
    EXPECT_EQ(FontFNT::create("fonts/nopage.fnt"), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT("fonts/nopage.fnt"), nullptr);
    EXPECT_EQ(FontAtlasCache::findFontAtlas(FontAtlasCache::keyForFNT("fonts/nopage.fnt", Vec2::ZERO)), nullptr);
    EXPECT_NE(FNTConfigLoadFile("fonts/nopage.fnt"), nullptr);
}

TEST_F(FontFNTTest, AFontWithoutLineHeightMakesNoAtlas) {
    test::BMFontDescription d = test::smallFont();
    d.lineHeight = 0;
    ASSERT_TRUE(test::writeFile(dir.file("fonts/flat.fnt"), d.binary()));
    FontFNT* font = FontFNT::create("fonts/flat.fnt");
    ASSERT_NE(font, nullptr);
    // Taken before the attempt, because an atlas holds a reference to its font while it lives; a
    // failed one must not keep it.
    const unsigned int before = font->getReferenceCount();
    EXPECT_EQ(font->createFontAtlas(), nullptr);
    EXPECT_EQ(font->getReferenceCount(), before);  // the failed atlas gave the font back
}

TEST_F(FontFNTTest, TheCacheSharesAtlasesPerFileAndImageOffset) {
    FontAtlas* first = FontAtlasCache::getFontAtlasFNT("fonts/binary.fnt");
    // An explicit zero offset equals the default one, so both requests have the same key.
    FontAtlas* second = FontAtlasCache::getFontAtlasFNT("fonts/binary.fnt", Vec2::ZERO);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->getReferenceCount(), 2u);

    // Another offset is another atlas, its letters shifted by the offset.
    FontAtlas* shifted = FontAtlasCache::getFontAtlasFNT("fonts/binary.fnt", Vec2(100, 50));
    ASSERT_NE(shifted, nullptr);
    EXPECT_NE(shifted, first);
    FontLetterDefinition plain;
    FontLetterDefinition moved;
    ASSERT_TRUE(first->getLetterDefinitionForChar(u'A', plain));
    ASSERT_TRUE(shifted->getLetterDefinitionForChar(u'A', moved));
    EXPECT_EQ(moved.u, plain.u + 100);
    EXPECT_EQ(moved.v, plain.v + 50);

    const std::string key = FontAtlasCache::keyForFNT("fonts/binary.fnt", Vec2::ZERO);
    // The count goes from 2 to 1 and the entry stays; the next release takes it to 0 and the entry
    // goes. The shifted atlas has its own key and is released on its own.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
    EXPECT_EQ(FontAtlasCache::findFontAtlas(key), first);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(FontAtlasCache::findFontAtlas(key), nullptr);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(shifted));
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
}

}  // namespace
}  // namespace stage
