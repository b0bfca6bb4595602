#include "stage/scene/Sprite.h"
#include "stage/tilemaps/FastTMXLayer.h"
#include "stage/tilemaps/FastTMXTiledMap.h"
#include "stage/tilemaps/TMXTiledMap.h"
#include "support/gl/GLRecorder.h"
#include "TileMapTestSupport.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

const Pixel kRed = pixelOf(kSheetRed), kGreen = pixelOf(kSheetGreen), kBlue = pixelOf(kSheetBlue);

class FastTMXLayerTest : public TileMapDrawTest {
protected:
    // A 40 x 4 map of 4-pixel cells; cell x shows GID 1 + x mod 3 (red, green, blue).
    experimental::TMXTiledMap* wideMap(const std::string& tileset, const std::string& layerExtra = "") {
        std::vector<uint32_t> cells;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 40; ++x) cells.push_back(1 + x % 3);
        auto* map = experimental::TMXTiledMap::createWithXML(
            mapDocument("orthogonal", 40, 4, 4, 4, tileset + layerElement("l", 40, 4, dataElement(Encoding::Base64, cells), layerExtra)),
            dir.path());
        EXPECT_NE(map, nullptr);
        return map;
    }
    // A 4 x 4 map of 4-pixel cells from the sheet, its layer's "st_vertexz" property set.
    experimental::TMXTiledMap* squareMap(const std::vector<uint32_t>& cells, const std::string& vertexZ) {
        return experimental::TMXTiledMap::createWithXML(
            mapDocument("orthogonal", 4, 4, 4, 4,
                        sheetTileset() + layerElement("l", 4, 4, dataElement(Encoding::Gzip, cells),
                                                      "><properties><property name=\"st_vertexz\" value=\"" +
                                                          vertexZ + "\"/></properties")),
            dir.path());
    }
};

TEST_F(FastTMXLayerTest, DrawsOnlyTheCellsInTheWindowAsItScrolls) {
    auto* map = wideMap(sheetTileset());
    ASSERT_NE(map, nullptr);
    struct Case {
        float x;
        int cells;
        Pixel left;
    };
    // The window is 4 cells wide; a position between cells shows a fifth column.
    for (const Case& c : {Case{0, 16, kRed}, Case{-40, 16, kGreen}, Case{-41, 20, kGreen}, Case{-148, 12, kGreen},
                          Case{-160, 0, Pixel{0, 0, 0, 0}}, Case{8, 8, Pixel{0, 0, 0, 0}}}) {
        map->setPosition(Vec2(c.x, 0));
        GLRecorder recorder;
        drawOn(map);
        EXPECT_EQ(renderer()->getDrawnVertices(), c.cells * 4) << c.x;
        EXPECT_EQ(renderer()->getDrawnBatches(), c.cells > 0 ? 1 : 0) << c.x;
        for (const GLCall& call : recorder.named("glDrawElements")) EXPECT_EQ(call.args[2], GL_UNSIGNED_INT);
        EXPECT_TRUE(PixelNear(readPixel(1, 8), c.left)) << c.x;
    }
}

TEST_F(FastTMXLayerTest, LargerTilesOverhangTheirCells) {
    writeSheet(dir.file("big.png"), 8, 8);
    auto* map = wideMap(tilesetElement("big.png", 1, 8, 8, 16, 16));
    ASSERT_NE(map, nullptr);
    map->setPosition(Vec2(-40, 0));
    drawOn(map);
    // Columns 9 to 14 (one more on each side), rows 0 to 3 (all there are).
    EXPECT_EQ(renderer()->getDrawnVertices(), 6 * 4 * 4);
}

TEST_F(FastTMXLayerTest, AutomaticVertexZDrawsARowPerCommandInDepthOrder) {
    std::vector<uint32_t> cells(16, 1);
    for (int x = 0; x < 4; ++x) cells[8 + x] = 0;  // row 2 empty
    auto* map = squareMap(cells, "automatic");
    ASSERT_NE(map, nullptr);
    // A blue cover drawn between row 1 (z -3) and row 3 (z -1).
    Sprite* cover = Sprite::createWithTexture(solid(16, 16, kSheetBlue));
    cover->setAnchorPoint(Vec2::ZERO);
    cover->setGlobalZOrder(-2);
    map->addChild(cover);
    drawOn(map);
    EXPECT_EQ(renderer()->getDrawnBatches(), 3 + 1);
    EXPECT_TRUE(PixelNear(readPixel(2, 14), kBlue)) << "row 0 lies under the cover";
    EXPECT_TRUE(PixelNear(readPixel(2, 10), kBlue)) << "row 1 lies under the cover";
    EXPECT_TRUE(PixelNear(readPixel(2, 2), kRed)) << "row 3 lies over it";

    // A fixed vertex z draws the layer in one command.
    auto* fixed = squareMap(cells, "-3");
    drawOn(fixed);
    EXPECT_EQ(renderer()->getDrawnBatches(), 1);
}

// Visited twice in a frame (as into a render texture and on the screen), the second time
// with more rows in the window: it needs more commands, and those queued by the first
// visit stay where the renderer holds them.
TEST_F(FastTMXLayerTest, ASecondVisitWithMoreRowsKeepsTheQueuedCommands) {
    std::vector<uint32_t> cells(16, 1);
    auto* map = squareMap(cells, "automatic");
    ASSERT_NE(map, nullptr);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Mat4 oneRow;  // only the top row of the map in the window
    Mat4::createTranslation(0, -12, 0, &oneRow);
    map->visit(renderer(), oneRow, Node::FLAGS_TRANSFORM_DIRTY);
    map->visit(renderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    renderer()->render();
    renderer()->clean();
    // The last visit's transform is the layer's: its four rows show.
    for (const int y : {2, 6, 10, 14}) EXPECT_TRUE(PixelNear(readPixel(2, y), kRed)) << y;
}

TEST_F(FastTMXLayerTest, TilesBelowTheTilesetAndSpritesOfTiles) {
    auto* map = experimental::TMXTiledMap::createWithXML(
        mapDocument("orthogonal", 4, 4, 4, 4,
                    sheetTileset(3) + layerElement("l", 4, 4, dataElement(Encoding::Xml, {1, 3, 4 | TileFlipHorizontal, 0}))),
        dir.path());
    ASSERT_NE(map, nullptr);
    drawOn(map);
    // GID 1 lies below the tileset's first GID 3: no quad. GID 3 is the sheet's first tile.
    EXPECT_EQ(renderer()->getDrawnVertices(), 2 * 4);
    EXPECT_TRUE(PixelNear(readPixel(2, 14), Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(PixelNear(readPixel(6, 14), kRed));

    auto* layer = map->getLayer("l");
    Sprite* tile = layer->getTileAt(Vec2(2, 0));
    ASSERT_NE(tile, nullptr);
    TMXTileFlags flags;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0), &flags), 4u);
    EXPECT_EQ(flags, 0u) << "the sprite keeps the GID without its flags";
    drawOn(map);
    EXPECT_EQ(renderer()->getDrawnBatches(), 2) << "the quad left, the sprite drew";
    EXPECT_TRUE(PixelNear(readPixel(10, 14), kGreen));
    layer->setTileGID(0, Vec2(2, 0));
    EXPECT_EQ(layer->getChildrenCount(), 0);
}

// A fast layer refreshes its indices while visited, when the vertex array a sprite layer
// drew with in the frame before is still bound: that array must keep its indices.
TEST_F(FastTMXLayerTest, RefreshingIndicesLeavesTheLastBoundVertexArrayAlone) {
    const std::vector<uint32_t> cells(16, 1);
    const std::string document =
        mapDocument("orthogonal", 4, 4, 4, 4, sheetTileset() + layerElement("l", 4, 4, dataElement(Encoding::Csv, cells)));
    Node* root = Node::create();
    auto* fast = experimental::TMXTiledMap::createWithXML(document, dir.path());
    auto* sprites = TMXTiledMap::createWithXML(document, dir.path());
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(sprites, nullptr);
    root->addChild(fast);
    root->addChild(sprites);  // visited after the fast layer, drawn with its own vertex array
    for (int frame = 0; frame < 3; ++frame) {
        drawOn(root);
        EXPECT_TRUE(PixelNear(readPixel(2, 14), kRed)) << "frame " << frame;
        EXPECT_EQ(renderer()->getDrawnBatches(), 2) << "frame " << frame;
    }
}

}  // namespace
}  // namespace stage::test
