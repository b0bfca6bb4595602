/*
 * Writes small plist sheets and matching PNG files into a temporary directory, loads them by name
 * through the sprite frame cache, and checks the frames and textures that come back. The fixture
 * installs its own texture cache as the renderer service, so a frame's texture can be compared
 * with the cache entry for the file's full path. The later tests cover repeated loads, name
 * clashes, aliases, rejected sheets, content scale and texture ownership. The frame cache, search
 * paths, services and director link are global, so the teardown resets them after each test.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/Image.h"
#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"
#include "support/TempDir.h"
#include "support/gl/GLTest.h"

#include <string>
#include <vector>

namespace stage {
namespace {

// Saves a w x h image whose bytes are all 255, four bytes to a pixel. The loader needs a real file
// behind a sheet, but no test here looks at its colours. A failed ASSERT leaves just this helper,
// and the calling test carries on with the failure recorded.
void writePNG(const std::string& path, int w, int h) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4), 255);
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8));
    ASSERT_TRUE(image->saveToFile(path, false));
    image->release();
}

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body + "</dict>\n</plist>\n";
}

// Without a texture file name the key is left out altogether, and the loader falls back on the
// sheet's own name: zero.plist gets zero.png. With a name, the texture is looked up beside the
// sheet, so sheets/two.plist gets sheets/art_sheet.png.
std::string metadata(int format, const std::string& textureFileName = "") {
    std::string s = "<key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) + "</integer>";
    if (!textureFileName.empty()) s += "<key>textureFileName</key><string>" + textureFileName + "</string>";
    return s + "</dict>\n";
}

// Format 0: plain numbers, negative original sizes taken as their size.
const std::string kFormat0 = plist(
    "<key>frames</key><dict>"
    "<key>zero</key><dict><key>x</key><real>1</real><key>y</key><real>2</real>"
    "<key>width</key><real>3</real><key>height</key><real>4</real>"
    "<key>offsetX</key><real>0.5</real><key>offsetY</key><real>-1</real>"
    "<key>originalWidth</key><integer>-40</integer><key>originalHeight</key><integer>30</integer></dict>"
    "</dict>\n" + metadata(0));

// Format 1 packs the numbers into strings: {{5,6},{7,8}} is origin (5, 6) and size 7 x 8. It has
// no rotated key here, and the frame is expected unrotated.
const std::string kFormat1 = plist(
    "<key>frames</key><dict>"
    "<key>one</key><dict><key>frame</key><string>{{5,6},{7,8}}</string>"
    "<key>offset</key><string>{1,2}</string><key>sourceSize</key><string>{9,10}</string></dict>"
    "</dict>\n" + metadata(1));

// The entry "flat" omits offset and sourceSize, which must then read as zero instead of making the
// entry fail.
const std::string kFormat2 = plist(
    "<key>frames</key><dict>"
    "<key>two</key><dict><key>frame</key><string>{{10,20},{30,40}}</string>"
    "<key>offset</key><string>{3,-1}</string><key>rotated</key><true/>"
    "<key>sourceSize</key><string>{32,42}</string></dict>"
    "<key>flat</key><dict><key>frame</key><string>{{0,0},{2,2}}</string><key>rotated</key><false/></dict>"
    "</dict>\n" + metadata(2, "art_sheet.png"));

// Format 3 spreads the rectangle over two keys: the origin comes from textureRect and the size
// from spriteSize, giving (2, 4, 10, 20). The 99s would show up in the result if the size were
// taken from textureRect.
const std::string kFormat3 = plist(
    "<key>frames</key><dict>"
    "<key>three</key><dict><key>spriteSize</key><string>{10,20}</string>"
    "<key>spriteOffset</key><string>{1,1}</string><key>spriteSourceSize</key><string>{12,22}</string>"
    "<key>textureRect</key><string>{{2,4},{99,99}}</string><key>textureRotated</key><true/>"
    "<key>aliases</key><array><string>tri</string><string>drei</string></array></dict>"
    "<key>broken</key><string>not a dictionary</string>"
    "</dict>\n" + metadata(3));

class SpriteFrameCacheTest : public test::GLTest {
protected:
    // The services must be in place before a sheet is loaded, because loading asks them for the
    // texture cache. The lambda captures nothing and reaches this fixture's cache through the
    // static pointer, which is set anew for each test.
    void SetUp() override {
        GLTest::SetUp();
        s_textureCache = &textureCache;
        RendererServices services;
        services.textureCache = [] { return s_textureCache; };
        setRendererServices(services);
        FileUtils::getInstance()->addSearchPath(dir.path(), true);
        test::writeFile(dir.file("zero.plist"), kFormat0);
        test::writeFile(dir.file("one.plist"), kFormat1);
        test::writeFile(dir.file("sheets/two.plist"), kFormat2);
        test::writeFile(dir.file("three.plist"), kFormat3);
        writePNG(dir.file("zero.png"), 8, 8);
        writePNG(dir.file("one.png"), 8, 8);
        writePNG(dir.file("sheets/art_sheet.png"), 8, 8);
        writePNG(dir.file("three.png"), 8, 8);
        cache = SpriteFrameCache::getInstance();
    }
    // The order matters: the frame cache goes first, then the pool drops the autoreleased frames,
    // and the textures that those frames borrow without a reference go after them. Resetting the
    // director link undoes the scale of 2 set by one test, and purging the file entries stops
    // later tests from finding paths in this test's directory.
    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        textureCache.removeAllTextures();
        setRendererServices(RendererServices());
        setDirectorLink(DirectorLink());
        FileUtils::getInstance()->setSearchPaths({});
        FileUtils::getInstance()->purgeCachedEntries();
    }

    static inline TextureCache* s_textureCache = nullptr;
    test::TempDir dir;
    TextureCache textureCache;
    SpriteFrameCache* cache = nullptr;
};

TEST_F(SpriteFrameCacheTest, EachFormatGivesItsFrames) {
    cache->addSpriteFramesWithFile("zero.plist");
    cache->addSpriteFramesWithFile("one.plist");
    cache->addSpriteFramesWithFile("sheets/two.plist");
    cache->addSpriteFramesWithFile("three.plist");

    // Rectangle, offset and original size are in pixels, and the texture is a path relative to the
    // temporary directory. A rotated frame keeps the width and height as written in the sheet:
    // "two" stays 30 x 40.
    struct Expect {
        const char* name;
        Rect rect;
        Vec2 offset;
        Size original;
        bool rotated;
        const char* texture;
    };
    const Expect cases[] = {
        {"zero", Rect(1, 2, 3, 4), Vec2(0.5f, -1), Size(40, 30), false, "zero.png"},
        {"one", Rect(5, 6, 7, 8), Vec2(1, 2), Size(9, 10), false, "one.png"},
        {"two", Rect(10, 20, 30, 40), Vec2(3, -1), Size(32, 42), true, "sheets/art_sheet.png"},
        {"flat", Rect(0, 0, 2, 2), Vec2(0, 0), Size(0, 0), false, "sheets/art_sheet.png"},
        {"three", Rect(2, 4, 10, 20), Vec2(1, 1), Size(12, 22), true, "three.png"},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.name);
        SpriteFrame* frame = cache->getSpriteFrameByName(e.name);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->getRectInPixels().equals(e.rect));
        EXPECT_TRUE(frame->getOffsetInPixels() == e.offset);
        EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(e.original));
        EXPECT_EQ(frame->isRotated(), e.rotated);
        EXPECT_EQ(frame->getTexture(), textureCache.getTextureForKey(dir.file(e.texture)));
        // Needed beside the comparison above, which would also hold if both the frame's texture
        // and the cache lookup were null.
        EXPECT_NE(frame->getTexture(), nullptr);
    }
    // Aliases find the frame; a non-dictionary entry adds nothing.
    EXPECT_EQ(cache->getSpriteFrameByName("tri"), cache->getSpriteFrameByName("three"));
    EXPECT_EQ(cache->getSpriteFrameByName("drei"), cache->getSpriteFrameByName("three"));
    EXPECT_EQ(cache->getSpriteFrameByName("broken"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("nothing"), nullptr);
}

TEST_F(SpriteFrameCacheTest, LoadedSheetsAreReadOnceAndUnusedFramesComeBack) {
    cache->addSpriteFramesWithFile("sheets/two.plist");
    SpriteFrame* two = cache->getSpriteFrameByName("two");
    // This reference marks "two" as in use, so that the later removal of unused frames has to
    // spare it. It is given back at the end of the test.
    two->retain();
    cache->addSpriteFramesWithFile("sheets/two.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("two"), two);

    // References still waiting in the autorelease pool would make "flat" look used, so they have
    // to go before the unused frames are removed.
    PoolManager::getInstance()->getCurrentPool()->clear();
    cache->removeUnusedSpriteFrames();  // "flat" is held by the cache alone
    EXPECT_EQ(cache->getSpriteFrameByName("flat"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("two"), two);
    // Removing frames must also make the cache forget that the sheet was loaded, or this call
    // would do nothing. The sheet is read again, "flat" is created anew, and "two" remains the
    // same object because its name is still taken.
    cache->addSpriteFramesWithFile("sheets/two.plist");
    EXPECT_NE(cache->getSpriteFrameByName("flat"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("two"), two);
    two->release();
}

// A sheet only fills names that are free, so the frame added first under "one" survives the load.
// Adding a frame directly replaces whatever holds the name.
TEST_F(SpriteFrameCacheTest, SheetsDoNotReplaceFramesButAddSpriteFrameDoes) {
    SpriteFrame* mine = SpriteFrame::create("x.png", Rect(0, 0, 1, 1));
    cache->addSpriteFrame(mine, "one");
    cache->addSpriteFramesWithFile("one.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("one"), mine);
    SpriteFrame* other = SpriteFrame::create("x.png", Rect(0, 0, 2, 2));
    cache->addSpriteFrame(other, "one");
    EXPECT_EQ(cache->getSpriteFrameByName("one"), other);
}

TEST_F(SpriteFrameCacheTest, RemovingAnAliasRemovesItsFrameUntilTheNameReturns) {
    cache->addSpriteFramesWithFile("three.plist");
    // Removal by alias resolves to the real name first, so "three" disappears and its aliases find
    // nothing.
    cache->removeSpriteFrameByName("tri");
    EXPECT_EQ(cache->getSpriteFrameByName("three"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("tri"), nullptr);
    // The alias entry itself outlives the frame, so "tri" works again as soon as some frame is
    // called "three".
    cache->addSpriteFrame(SpriteFrame::create("x.png", Rect(0, 0, 1, 1)), "three");
    EXPECT_NE(cache->getSpriteFrameByName("tri"), nullptr);

    // Removal by file goes by the names listed in the sheet, so it also takes the frame that was
    // just added by hand under "three".
    cache->removeSpriteFramesFromFile("three.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("three"), nullptr);
}

TEST_F(SpriteFrameCacheTest, SheetWithoutTextureOrWithBadShapeAddsNothing) {
    test::writeFile(dir.file("lonely.plist"), kFormat1);  // no lonely.png
    cache->addSpriteFramesWithFile("lonely.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("one"), nullptr);
    // A sheet whose texture can't be loaded must not be recorded as loaded, otherwise the second
    // attempt, made once the PNG exists, would be skipped.
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("lonely.plist"));
    writePNG(dir.file("lonely.png"), 4, 4);
    cache->addSpriteFramesWithFile("lonely.plist");  // tried again
    EXPECT_NE(cache->getSpriteFrameByName("one"), nullptr);

    // Three ways to be malformed: frames is a string, metadata is a string, and the format number
    // is 7, outside the 0 to 3 used above. Each sheet gets its own PNG below, so a missing texture
    // can't be the reason that "a" is absent.
    const std::vector<std::string> broken = {
        plist("<key>frames</key><string>x</string>\n" + metadata(1)),
        plist("<key>frames</key><dict><key>a</key><dict/></dict><key>metadata</key><string>x</string>\n"),
        plist("<key>frames</key><dict><key>a</key><dict/></dict>\n" + metadata(7)),
    };
    for (size_t i = 0; i < broken.size(); ++i) {
        const std::string name = "broken" + std::to_string(i);
        test::writeFile(dir.file(name + ".plist"), broken[i]);
        writePNG(dir.file(name + ".png"), 2, 2);
        cache->addSpriteFramesWithFile(name + ".plist");
        EXPECT_EQ(cache->getSpriteFrameByName("a"), nullptr) << name;
    }
}

// With a content scale of 2 a point is two pixels. Creating from a texture takes pixels, so (10,
// 20, 30, 40) reads as (5, 10, 15, 20) in points. Creating from a file name takes points, so (1,
// 2, 3, 4) becomes (2, 4, 6, 8) in pixels, and the original size defaults to the rectangle's size.
// The offset setter takes points too.
TEST_F(SpriteFrameCacheTest, FramesKeepPointsAndPixelsByTheContentScale) {
    DirectorLink link;
    link.contentScaleFactor = [] { return 2.0f; };
    setDirectorLink(link);
    SpriteFrame* frame = SpriteFrame::createWithTexture(nullptr, Rect(10, 20, 30, 40), false, Vec2(3, -1), Size(30, 40));
    EXPECT_TRUE(frame->getRect().equals(Rect(5, 10, 15, 20)));
    EXPECT_TRUE(frame->getOffset() == Vec2(1.5f, -0.5f));
    EXPECT_TRUE(frame->getOriginalSize().equals(Size(15, 20)));
    SpriteFrame* byPoints = SpriteFrame::create("x.png", Rect(1, 2, 3, 4));
    EXPECT_TRUE(byPoints->getRectInPixels().equals(Rect(2, 4, 6, 8)));
    EXPECT_TRUE(byPoints->getOriginalSizeInPixels().equals(Size(6, 8)));
    byPoints->setOffset(Vec2(1, 1));
    EXPECT_TRUE(byPoints->getOffsetInPixels() == Vec2(2, 2));

    SpriteFrame* copy = frame->clone();
    EXPECT_TRUE(copy->getRectInPixels().equals(frame->getRectInPixels()));
    EXPECT_EQ(copy->isRotated(), frame->isRotated());
}

// No sheet is loaded here, so it is the frame that brings the texture into the cache. The count of
// 1 shows that the frame adds no reference of its own, so the texture lives only as long as the
// cache, or another owner, keeps it.
TEST_F(SpriteFrameCacheTest, FrameKnownByFileNameBorrowsTheCachedTexture) {
    SpriteFrame* frame = SpriteFrame::create("zero.png", Rect(0, 0, 8, 8));
    Texture2D* texture = frame->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, textureCache.getTextureForKey(dir.file("zero.png")));
    EXPECT_EQ(texture->getReferenceCount(), 1u);  // the cache's only
}

}  // namespace
}  // namespace stage
