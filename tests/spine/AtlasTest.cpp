// Reading the packer's atlas text: pages, regions and their texture coordinates, and
// refusing damaged text with a log line.
#include "SpineTestSupport.h"
#include "stage/renderer/TextureAtlas.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

// The fixture adds nothing of its own; it gives these tests their own suite name over SpineTest's
// temporary directory and atlas helpers.
class AtlasTest : public SpineTest {};

TEST_F(AtlasTest, RegionsMapTheirPlaceOnThePage) {
    spAtlas* atlas = spAtlas_readAtlasFile(atlasFile().c_str());
    ASSERT_NE(atlas, nullptr);
    ASSERT_NE(atlas->pages, nullptr);
    EXPECT_STREQ(atlas->pages->name, "page.png");
    EXPECT_EQ(atlas->pages->width, 16);
    EXPECT_EQ(atlas->pages->height, 16);
    // The page keeps its engine atlas as an untyped pointer, so this cast holds only while the
    // loader stores a TextureAtlas there.
    auto* pageAtlas = static_cast<TextureAtlas*>(atlas->pages->rendererObject);
    ASSERT_NE(pageAtlas, nullptr);
    EXPECT_EQ(pageAtlas->getCapacity(), 4);

    spAtlasRegion* quad = spAtlas_findRegion(atlas, "quad");
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->page, atlas->pages);
    // Coordinates are pixels divided by the page size of 16: u from 0 to 0.5 covers x 0 to 8, and
    // v from 0.5 to 1 covers y 8 to 16.
    EXPECT_FLOAT_EQ(quad->u, 0.0f);
    EXPECT_FLOAT_EQ(quad->v, 0.5f);
    EXPECT_FLOAT_EQ(quad->u2, 0.5f);
    EXPECT_FLOAT_EQ(quad->v2, 1.0f);
    EXPECT_FALSE(quad->rotate);

    spAtlasRegion* green = spAtlas_findRegion(atlas, "green");
    ASSERT_NE(green, nullptr);
    EXPECT_FLOAT_EQ(green->u, 0.25f);
    EXPECT_FLOAT_EQ(green->u2, 0.5f);
    EXPECT_FLOAT_EQ(green->v2, 0.25f);
    EXPECT_TRUE(spAtlas_findRegion(atlas, "turned")->rotate);
    EXPECT_EQ(spAtlas_findRegion(atlas, "nothing"), nullptr);
    // Disposing frees the pages and regions too, so quad and green must not be read after this.
    spAtlas_dispose(atlas);
}

TEST_F(AtlasTest, RotatedRegionsSwapWidthAndHeightOnThePage) {
    const std::string text = spinePageHeader("page.png") + spineRegion("tall", 0, 0, 2, 6, true);
    // The text comes from memory, so the directory is passed separately to tell where page.png
    // lies.
    spAtlas* atlas = spAtlas_create(text.c_str(), static_cast<int>(text.size()), dir.path().c_str());
    ASSERT_NE(atlas, nullptr);
    // Drawn 2 wide and 6 high, stored 6 wide and 2 high.
    EXPECT_FLOAT_EQ(atlas->regions->u2, 6.0f / 16);
    EXPECT_FLOAT_EQ(atlas->regions->v2, 2.0f / 16);
    spAtlas_dispose(atlas);
}

TEST_F(AtlasTest, TwoPagesEachGetTheirOwnEngineAtlas) {
    writeFile(dir.file("two.atlas"), spineTwoPageAtlasText());
    spAtlas* atlas = spAtlas_readAtlasFile(dir.file("two.atlas").c_str());
    ASSERT_NE(atlas, nullptr);
    ASSERT_NE(atlas->pages->next, nullptr);
    // Pages form a linked list in file order, and green belongs to the second.
    EXPECT_EQ(spAtlas_findRegion(atlas, "green")->page, atlas->pages->next);
    EXPECT_NE(atlas->pages->rendererObject, atlas->pages->next->rendererObject);
    EXPECT_FLOAT_EQ(spAtlas_findRegion(atlas, "green")->u, 0.25f);
    spAtlas_dispose(atlas);
}

// A page whose image does not load keeps its regions but has no engine atlas and no size.
TEST_F(AtlasTest, APageWithoutItsImageHasNoAtlasAndNoSize) {
    const std::string text = spinePageHeader("missing.png") + spineRegion("red", 0, 0, 4, 4);
    // The capture has to exist before the atlas is created, since the message is logged during
    // that call.
    SpineLogCapture log;
    spAtlas* atlas = spAtlas_create(text.c_str(), static_cast<int>(text.size()), dir.path().c_str());
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->pages->rendererObject, nullptr);
    EXPECT_EQ(atlas->pages->width, 0);
    EXPECT_EQ(atlas->pages->height, 0);
    // With no page size to divide by, the region's 4 pixels give 0 here, not the infinity of 4 /
    // 0.
    EXPECT_FLOAT_EQ(atlas->regions->u2, 0.0f);
    EXPECT_TRUE(log.saw("missing.png")) << log.all();
    spAtlas_dispose(atlas);
}

TEST_F(AtlasTest, DamagedTextIsRefusedWithALogLine) {
    // A valid page header, so that the cases built on it can fail only through their region lines.
    const std::string page = spinePageHeader("page.png");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"region before any page", "  xy: 0, 0\n  size: 4, 4\n"},
        {"size not a number", page + "r\n  xy: 0, 0\n  size: four, 4\n"},
        {"negative size", page + "r\n  xy: 0, 0\n  size: -4, 4\n"},
        {"huge size", page + "r\n  xy: 0, 0\n  size: 99999999999999999999, 4\n"},
        {"region without size", page + "r\n  xy: 0, 0\n"},
        {"page size not numbers", "page.png\nsize: a,b\n"},
        {"one coordinate", page + "r\n  xy: 0\n  size: 4, 4\n"},
        {"rotate not a flag", page + "r\n  rotate: maybe\n  size: 4, 4\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps an earlier case's log line from satisfying this one.
        SpineLogCapture log;
        spAtlas* atlas = spAtlas_create(c.text.c_str(), static_cast<int>(c.text.size()), dir.path().c_str());
        EXPECT_EQ(atlas, nullptr) << c.what;
        EXPECT_TRUE(log.saw("Spine:")) << c.what;
        // EXPECT_EQ does not stop the loop, so an atlas accepted by mistake still gets released.
        spAtlas_dispose(atlas);
    }
}

TEST_F(AtlasTest, AMissingFileGivesNull) {
    SpineLogCapture log;
    EXPECT_EQ(spAtlas_readAtlasFile(dir.file("none.atlas").c_str()), nullptr);
    // The log must name the file asked for, not merely report a failure.
    EXPECT_TRUE(log.saw("none.atlas")) << log.all();
}

}  // namespace
}  // namespace stage::test
