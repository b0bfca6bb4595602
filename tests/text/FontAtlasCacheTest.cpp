/*
 * Checks how the font atlas cache names, shares and drops atlases. A configuration is turned into
 * a string key, and requests with equal keys get one atlas with one more reference each, until the
 * last release removes the entry. Fonts that fail to load must leave nothing behind. The last test
 * sends purge and reset events through the director's dispatcher to listeners that hold atlases,
 * and expects an atlas of several pages to be replaced while single-page and bitmap-font atlases
 * stay.
 */
#include "TextTestSupport.h"

#include "stage/foundation/EventCustom.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/foundation/EventListenerCustom.h"
#include "stage/text/FontAtlas.h"
#include "stage/text/FontAtlasCache.h"
#include "stage/text/FontFNT.h"
#include "stage/text/FontFreeType.h"

namespace stage {
namespace {

using FontAtlasCacheTest = test::TextGLTest;

// The collection does not reach the key, which says DYNAMIC whichever one is asked for. A distance
// field's key holds 50 divided by the content scale in place of the requested size: df50 at scale
// 1 and df25 at scale 2, even for a size of 13. An outline turns the distance field off, so the
// last case has the key of a plain outlined font.
TEST_F(FontAtlasCacheTest, KeysOfTrueTypeConfigurations) {
    struct Case {
        const char* name;
        float scale;
        _ttfConfig config;
        const char* key;
    };
    const Case cases[] = {
        {"plain", 1, _ttfConfig("fonts/a.ttf", 24), "fonts/a.ttf_DYNAMIC_24_outline_0"},
        {"collection ignored", 1, _ttfConfig("fonts/a.ttf", 24, GlyphCollection::ASCII),
         "fonts/a.ttf_DYNAMIC_24_outline_0"},
        {"outline", 1, _ttfConfig("fonts/a.ttf", 24, GlyphCollection::DYNAMIC, nullptr, false, 2),
         "fonts/a.ttf_DYNAMIC_24_outline_2"},
        {"distance field ignores the size", 1, _ttfConfig("fonts/a.ttf", 24, GlyphCollection::DYNAMIC, nullptr, true),
         "fonts/a.ttf_DYNAMIC_df50_outline_0"},
        {"distance field on a 2x display", 2, _ttfConfig("fonts/a.ttf", 13, GlyphCollection::NEHE, nullptr, true),
         "fonts/a.ttf_DYNAMIC_df25_outline_0"},
        {"distance field with an outline is plain", 1,
         _ttfConfig("fonts/a.ttf", 24, GlyphCollection::DYNAMIC, nullptr, true, 2), "fonts/a.ttf_DYNAMIC_24_outline_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key depends on the director's scale at the moment of the call, so the scale is set
        // for each case, also back to 1 after the 2x one.
        Director::getInstance()->setContentScaleFactor(c.scale);
        EXPECT_EQ(FontAtlasCache::keyForTTF(c.config), c.key);
    }
}

// Unlike keyForTTF, generateFontName does write the collection it is given. Image offset, cell
// sizes and start character must all change the key, or two layouts of one image would share an
// atlas and one of them would show the wrong cells.
TEST_F(FontAtlasCacheTest, KeysOfBitmapFontsAndCharacterMapsTellTheirLayoutsApart) {
    EXPECT_EQ(FontAtlasCache::generateFontName("f.ttf", 12, GlyphCollection::NEHE, false), "f.ttf_NEHE_12");
    EXPECT_EQ(FontAtlasCache::generateFontName("f.ttf", 12, GlyphCollection::ASCII, true), "f.ttf_ASCII_df12");
    EXPECT_EQ(FontAtlasCache::generateFontName("f.ttf", 9, GlyphCollection::CUSTOM, false), "f.ttf_CUSTOM_9");

    EXPECT_EQ(FontAtlasCache::keyForFNT("f.fnt", Vec2::ZERO), "f.fnt_CUSTOM_0");
    EXPECT_NE(FontAtlasCache::keyForFNT("f.fnt", Vec2(4, 0)), FontAtlasCache::keyForFNT("f.fnt", Vec2::ZERO));
    EXPECT_NE(FontAtlasCache::keyForFNT("f.fnt", Vec2(4, 0)), FontAtlasCache::keyForFNT("f.fnt", Vec2(0, 4)));

    EXPECT_EQ(FontAtlasCache::keyForCharMap("digits.plist"), "digits.plist_CUSTOM_0");
    const std::string grid = FontAtlasCache::keyForCharMap("digits.png", 16, 24, '0');
    EXPECT_NE(grid, FontAtlasCache::keyForCharMap("digits.png", 12, 24, '0'));
    EXPECT_NE(grid, FontAtlasCache::keyForCharMap("digits.png", 16, 20, '0'));
    EXPECT_NE(grid, FontAtlasCache::keyForCharMap("digits.png", 16, 24, ' '));
    EXPECT_NE(grid, FontAtlasCache::keyForCharMap("digits.plist"));

    auto* texture = new Texture2D();
    const unsigned char pixel[4] = {255, 255, 255, 255};
    ASSERT_TRUE(texture->initWithData(pixel, 4, PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    // A texture brings no file name, so its GL name takes that place in the key, followed by the
    // cell sizes and the start character.
    EXPECT_EQ(FontAtlasCache::keyForCharMap(texture, 16, 24, 48),
              "name:" + std::to_string(texture->getName()) + "_16_24_48_CUSTOM_0");
    texture->release();
}

TEST_F(FontAtlasCacheTest, LabelsOfOneKeyShareOneAtlas) {
    const _ttfConfig config(test::dejaVuSans().c_str(), 18);
    FontAtlas* first = FontAtlasCache::getFontAtlasTTF(config);
    ASSERT_NE(first, nullptr);
    // A label asking for another collection of the same file and size shares it too.
    FontAtlas* second = FontAtlasCache::getFontAtlasTTF(_ttfConfig(config.fontFilePath.c_str(), 18,
                                                                   GlyphCollection::NEHE));
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->getReferenceCount(), 2u);

    // Two requests hold two references. This release takes the count from 2 to 1 and the entry
    // stays; the second one takes it to 0, and then the key must be gone, or a later lookup would
    // return a deleted atlas.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(FontAtlasCache::findFontAtlas(FontAtlasCache::keyForTTF(config)), first);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
    EXPECT_EQ(FontAtlasCache::findFontAtlas(FontAtlasCache::keyForTTF(config)), nullptr);
}

TEST_F(FontAtlasCacheTest, MissingAndBrokenFontsAreNotCached) {
    test::TempDir dir;
    const std::string font = test::readFile(test::dejaVuSans());
    ASSERT_FALSE(font.empty());
    test::writeFile(dir.file("half.ttf"), font.substr(0, font.size() / 2));
    test::writeFile(dir.file("head.ttf"), font.substr(0, 64));
    test::writeFile(dir.file("text.ttf"), "this is not a font");
    test::writeFile(dir.file("empty.ttf"), "");
    // Four ways to fail: no file, the first 64 bytes of a real font, bytes that are no font, and
    // no bytes at all.
    for (const std::string name : {"missing.ttf", "head.ttf", "text.ttf", "empty.ttf"}) {
        SCOPED_TRACE(name);
        const _ttfConfig config(dir.file(name).c_str(), 12);
        EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(config), nullptr);
        EXPECT_EQ(FontAtlasCache::findFontAtlas(FontAtlasCache::keyForTTF(config)), nullptr);
        // A font that fails to open must give back the file bytes it loaded, otherwise the count
        // for that file would stay above 0.
        EXPECT_EQ(FontFreeType::getFontDataReferenceCount(dir.file(name)), 0u);
    }
    // A font cut in half may still open (its tables lie early); whatever it yields, asking
    // for every glyph must not read outside the file.
    if (FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(_ttfConfig(dir.file("half.ttf").c_str(), 12))) {
        std::u16string text;
        // 0x20 to 0x24F makes 560 characters, enough to ask for outlines that may lie past the
        // cut.
        for (char16_t c = 0x20; c < 0x250; ++c) text += c;
        EXPECT_TRUE(atlas->prepareLetterDefinitions(text));
        FontAtlasCache::releaseFontAtlas(atlas);
    }
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(_ttfConfig(test::dejaVuSans().c_str(), 0)), nullptr);
}

// Stands in for the labels of an atlas: drops it on the purge event and fetches a new one
// on the reset event.
struct PurgeListener {
    _ttfConfig config;
    // Null between the purge and the reset event, which is how the reset handler knows that it has
    // to fetch again.
    FontAtlas* atlas = nullptr;
    std::vector<std::string> events;
    EventListenerCustom* purge = nullptr;
    EventListenerCustom* reset = nullptr;

    explicit PurgeListener(const _ttfConfig& c) : config(c) {
        atlas = FontAtlasCache::getFontAtlasTTF(config);
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        purge = dispatcher->addCustomEventListener(FontAtlas::CMD_PURGE_FONTATLAS, [this](EventCustom* e) {
            // The listener hears of other atlases' purges too; the event carries the atlas
            // concerned, so a foreign one is ignored.
            if (e->getUserData() != atlas) return;
            events.push_back("purge");
            // The reference has to go before the reset event, or the cache would still find the
            // old atlas under this key and hand it back.
            FontAtlasCache::releaseFontAtlas(atlas);
            atlas = nullptr;
        });
        reset = dispatcher->addCustomEventListener(FontAtlas::CMD_RESET_FONTATLAS, [this](EventCustom*) {
            // Still holding an atlas means that the purge was for another one.
            if (atlas) return;
            events.push_back("reset");
            atlas = FontAtlasCache::getFontAtlasTTF(config);
        });
    }
    ~PurgeListener() {
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        // Both handlers capture this, so they are removed before the object goes.
        dispatcher->removeEventListener(purge);
        dispatcher->removeEventListener(reset);
        if (atlas) FontAtlasCache::releaseFontAtlas(atlas);
    }
};

TEST_F(FontAtlasCacheTest, PurgeRebuildsMultiPageTrueTypeAtlasesOnly) {
    test::TempDir dir;
    // Lets small.fnt and the sheet it names be found by bare file name.
    FileUtils::getInstance()->addSearchPath(dir.path(), true);
    Director::getInstance()->getEventDispatcher()->setEnabled(true);
    ASSERT_TRUE(test::writePNG(dir.file("sheet.png"), 64, 64));
    ASSERT_TRUE(test::writeFile(dir.file("small.fnt"), test::smallFont().text()));

    PurgeListener big(_ttfConfig(test::dejaVuSans().c_str(), 90));
    PurgeListener small(_ttfConfig(test::dejaVuSans().c_str(), 10));
    ASSERT_NE(big.atlas, nullptr);
    ASSERT_NE(small.atlas, nullptr);
    FontAtlas* bitmap = FontAtlasCache::getFontAtlasFNT("small.fnt");
    ASSERT_NE(bitmap, nullptr);

    // Fill the big atlas past its first page.
    std::u16string text;
    for (char16_t c = 'A'; c <= 'Z'; ++c) text += c;
    for (char16_t c = 'a'; c <= 'z'; ++c) text += c;
    for (char16_t c = '0'; c <= '9'; ++c) text += c;
    ASSERT_TRUE(big.atlas->prepareLetterDefinitions(text));
    // The contrast the test needs: several pages in the big atlas and exactly one in the small.
    // Without it the purge below would not tell the two cases apart.
    ASSERT_GT(big.atlas->getTextures().size(), 1u);
    ASSERT_TRUE(small.atlas->prepareLetterDefinitions(text));
    ASSERT_EQ(small.atlas->getTextures().size(), 1u);
    FontAtlas* smallBefore = small.atlas;
    FontAtlas* bigBefore = big.atlas;

    Director::getInstance()->purgeCachedData();

    // Comparing the whole vector checks order and number at once: one purge, then one reset.
    EXPECT_EQ(big.events, (std::vector<std::string>{"purge", "reset"}));
    ASSERT_NE(big.atlas, nullptr);
    EXPECT_NE(big.atlas, bigBefore);
    EXPECT_EQ(big.atlas->getTextures().size(), 1u);  // rebuilt empty: glyphs come back on demand
    EXPECT_EQ(FontAtlasCache::findFontAtlas(FontAtlasCache::keyForTTF(big.config)), big.atlas);
    EXPECT_TRUE(small.events.empty());
    EXPECT_EQ(small.atlas, smallBefore);
    EXPECT_EQ(FontAtlasCache::findFontAtlas(FontAtlasCache::keyForFNT("small.fnt", Vec2::ZERO)), bitmap);
    EXPECT_EQ(bitmap->getTextures().size(), 1u);
    FontAtlasCache::releaseFontAtlas(bitmap);
    // Drops what FontFNT keeps between fonts, so that nothing of this small.fnt carries over to a
    // later test.
    FontFNT::purgeCachedData();
}

}  // namespace
}  // namespace stage
