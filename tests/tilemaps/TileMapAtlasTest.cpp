#include "stage/platform/TGAReader.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/tilemaps/TileMapAtlas.h"
#include "TileMapTestSupport.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

const Pixel kRed = pixelOf(kSheetRed), kGreen = pixelOf(kSheetGreen), kBlue = pixelOf(kSheetBlue),
            kClear{0, 0, 0, 0};

// Pixels (bottom row first) from red values, green and blue set to mark them.
std::vector<uint8_t> redPixels(const std::vector<uint8_t>& reds, int depth) {
    std::vector<uint8_t> pixels;
    for (uint8_t r : reds) {
        pixels.push_back(r);
        pixels.push_back(static_cast<uint8_t>(r + 1));
        pixels.push_back(static_cast<uint8_t>(r + 2));
        if (depth == 32) pixels.push_back(255);
    }
    return pixels;
}

class TileMapAtlasTest : public TileMapDrawTest {
protected:
    std::string mapFile(const std::string& name, int w, int h, int depth, const std::vector<uint8_t>& pixels) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeFile(path, tgaFile(w, h, depth, pixels)));
        return path;
    }
};

TEST_F(TileMapAtlasTest, CellsBecomeQuadsColumnByColumn) {
    for (int depth : {24, 32}) {
        // Row 0 (bottom): 0, 5, 0; row 1: 7, 0, 1. The sheet is 2 items wide.
        const std::string map = mapFile("map" + std::to_string(depth) + ".tga", 3, 2, depth, redPixels({0, 5, 0, 7, 0, 1}, depth));
        TileMapAtlas* atlas = TileMapAtlas::create(dir.file("sheet.png"), map, 4, 4);
        ASSERT_NE(atlas, nullptr) << depth;
        EXPECT_EQ(atlas->getItemsToRender(), 3);
        EXPECT_TRUE(atlas->getContentSize().equals(Size(12, 8)));
        const ValueMap& index = atlas->getPositionToAtlasIndex();
        EXPECT_EQ(index.at("0,1").asInt(), 0);
        EXPECT_EQ(index.at("1,0").asInt(), 1);
        EXPECT_EQ(index.at("2,1").asInt(), 2);
        const V3F_C4B_T2F_Quad* quads = atlas->getTextureAtlas()->getQuads();
        EXPECT_TRUE(Vec2(quads[1].bl.vertices.x, quads[1].bl.vertices.y).equals(Vec2(4, 0)));
        EXPECT_TRUE(Vec2(quads[0].tr.vertices.x, quads[0].tr.vertices.y).equals(Vec2(4, 8)));
        // Red 5 on a sheet 2 items wide: column 1, row 2 (past the sheet's two rows).
        EXPECT_FLOAT_EQ(quads[1].tl.texCoords.u, 0.5f);
        EXPECT_FLOAT_EQ(quads[1].tl.texCoords.v, 1.0f);
        EXPECT_EQ(atlas->getTileAt(Vec2(1, 0)), Color3B(5, 6, 7));

        // Red 1 (green tile) at (2, 1); red 7 wraps to column 1 row 3; change (1, 0) to 2 (blue).
        atlas->setTile(Color3B(2, 0, 0), Vec2(1, 0));
        atlas->setTile(Color3B(3, 0, 0), Vec2(0, 0));  // empty: stays empty
        atlas->setTile(Color3B(0, 0, 0), Vec2(2, 1));  // would empty a cell: refused
        EXPECT_EQ(atlas->getTileAt(Vec2(1, 0)), Color3B(2, 0, 0));
        EXPECT_EQ(atlas->getTileAt(Vec2(0, 0)), Color3B(0, 1, 2));
        drawOn(atlas);
        EXPECT_EQ(renderer()->getDrawnBatches(), 1);
        EXPECT_TRUE(PixelNear(readPixel(6, 2), kBlue));
        EXPECT_TRUE(PixelNear(readPixel(10, 6), kGreen));
        EXPECT_TRUE(PixelNear(readPixel(2, 2), kClear));

        // Outside the map, and after the map is released: nothing is read or changed.
        for (const Vec2& outside : {Vec2(3, 0), Vec2(0, 2), Vec2(-1, 0), Vec2(1e9f, 0)}) {
            EXPECT_EQ(atlas->getTileAt(outside), Color3B(0, 0, 0));
            atlas->setTile(Color3B(1, 1, 1), outside);
        }
        atlas->releaseMap();
        EXPECT_EQ(atlas->getTileAt(Vec2(1, 0)), Color3B(0, 0, 0));
        atlas->setTile(Color3B(1, 1, 1), Vec2(1, 0));
        drawOn(atlas);
        EXPECT_TRUE(PixelNear(readPixel(6, 2), kBlue)) << "the quads stay";
    }
}

TEST_F(TileMapAtlasTest, TileColumnsFollowTheSheetWidth) {
    // A sheet of 4 x 2 items of 4 x 4: red 6 is column 2 of row 1.
    writeSheet(dir.file("wide.png"), 8, 4);
    const std::string map = mapFile("one.tga", 1, 1, 24, redPixels({6}, 24));
    TileMapAtlas* atlas = TileMapAtlas::create(dir.file("wide.png"), map, 4, 4);
    ASSERT_NE(atlas, nullptr);
    const V3F_C4B_T2F_Quad& quad = atlas->getTextureAtlas()->getQuads()[0];
    EXPECT_FLOAT_EQ(quad.tl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(quad.br.texCoords.u, 0.75f);
    EXPECT_FLOAT_EQ(quad.tl.texCoords.v, 0.5f);
    EXPECT_FLOAT_EQ(quad.br.texCoords.v, 1.0f);

    const std::string big = mapFile("big.tga", 16, 8, 24, redPixels(std::vector<uint8_t>(128, 1), 24));
    TileMapAtlas* large = TileMapAtlas::create(dir.file("wide.png"), big, 32, 32);
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(large->getContentSize().equals(Size(512, 256)));
}

TEST_F(TileMapAtlasTest, AMapPastSixteenBitIndicesHasAQuadForEveryCell) {
    // 200 x 100 cells, all green (red 1) but the top right one, blue (red 2): more quads
    // than 16-bit indices reach.
    const int w = 200, h = 100;
    std::vector<uint8_t> reds(static_cast<size_t>(w * h), 1);
    reds.back() = 2;
    TileMapAtlas* atlas = TileMapAtlas::create(dir.file("sheet.png"), mapFile("large.tga", w, h, 24, redPixels(reds, 24)), 4, 4);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getItemsToRender(), w * h);
    EXPECT_TRUE(atlas->getTextureAtlas()->hasWideIndices());
    EXPECT_EQ(atlas->getTextureAtlas()->getTotalQuads(), w * h);
    EXPECT_EQ(atlas->getQuadsToDraw(), w * h);
    EXPECT_EQ(atlas->getPositionToAtlasIndex().at("199,99").asInt(), w * h - 1);
    EXPECT_TRUE(atlas->getContentSize().equals(Size(800, 400)));

    // The last cells in view; one of them changed to blue too.
    atlas->setTile(Color3B(2, 0, 0), Vec2(197, 99));
    atlas->setPosition(Vec2(-4 * 196, -4 * 96));
    drawOn(atlas);
    EXPECT_EQ(renderer()->getDrawnVertices(), w * h * 6);
    EXPECT_TRUE(PixelNear(readPixel(14, 14), kBlue));
    EXPECT_TRUE(PixelNear(readPixel(6, 14), kBlue));
    EXPECT_TRUE(PixelNear(readPixel(10, 14), kGreen));
    EXPECT_TRUE(PixelNear(readPixel(2, 2), kGreen));
}

TEST_F(TileMapAtlasTest, UnusableMapsGiveNoAtlas) {
    // 8- and 16-bit pixels hold no red byte to read per cell.
    EXPECT_EQ(TileMapAtlas::create(dir.file("sheet.png"), mapFile("grey.tga", 2, 2, 8, {1, 2, 3, 4}), 4, 4), nullptr);
    EXPECT_EQ(TileMapAtlas::create(dir.file("hi.tga"), mapFile("hi.tga", 2, 2, 16, std::vector<uint8_t>(8, 0x7f)), 4, 4),
              nullptr);
    // Truncated pixels, a missing map, a missing sheet.
    std::string truncated = tgaFile(4, 4, 24, redPixels(std::vector<uint8_t>(16, 1), 24));
    truncated.resize(30);
    ASSERT_TRUE(writeFile(dir.file("short.tga"), truncated));
    EXPECT_EQ(TileMapAtlas::create(dir.file("sheet.png"), dir.file("short.tga"), 4, 4), nullptr);
    EXPECT_EQ(TileMapAtlas::create(dir.file("sheet.png"), dir.file("none.tga"), 4, 4), nullptr);
    EXPECT_EQ(TileMapAtlas::create(dir.file("none.png"), mapFile("ok.tga", 1, 1, 24, redPixels({1}, 24)), 4, 4), nullptr);
}

}  // namespace
}  // namespace stage::test
