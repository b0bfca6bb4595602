/*
 * Checks that a sprite-based tile layer keeps three things in agreement: the GIDs of its cells,
 * the index array that names the cell behind each quad, and the quads in its texture atlas. Maps
 * are built from XML text over a small sheet, edited through the layer, and compared by a helper
 * that derives the expected atlas from the GIDs alone. Other tests cover vertex z, a layer too
 * large for 16-bit indices, and what remains once the GIDs are released.
 */
#include "stage/renderer/TextureAtlas.h"
#include "stage/scene/Sprite.h"
#include "stage/tilemaps/TMXLayer.h"
#include "stage/tilemaps/TMXTiledMap.h"
#include "TileMapTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace stage::test {
namespace {

const Pixel kRed = pixelOf(kSheetRed), kClear{0, 0, 0, 0};

class TMXLayerTest : public TileMapDrawTest {
protected:
    TMXTiledMap* map(int w, int h, const std::vector<uint32_t>& cells, const std::string& layerExtra = "") {
        // Failure is only recorded here, since gtest's ASSERT macros need a function that returns
        // void.
        auto* made = TMXTiledMap::createWithXML(
            mapDocument("orthogonal", w, h, 4, 4, sheetTileset() + layerElement("l", w, h, dataElement(Encoding::Zlib, cells), layerExtra)),
            dir.path());
        EXPECT_NE(made, nullptr);
        return made;
    }

    // The cells with a quad, in atlas order, must be the sorted non-empty cells, and each
    // quad must lie at its cell.
    static void expectAtlasMatchesCells(TMXLayer* layer) {
        std::vector<int> filled;
        const Size size = layer->getLayerSize();
        // Cells are numbered row by row: in a map 6 wide, cell 20 is column 2 of row 3.
        for (int i = 0; i < int(size.width * size.height); ++i)
            if (layer->getTileGIDAt(Vec2(float(i % int(size.width)), float(i / int(size.width)))) != 0) filled.push_back(i);
        EXPECT_EQ(layer->getAtlasIndexArray(), filled);
        TextureAtlas* atlas = layer->getTextureAtlas();
        // Stops here on a mismatch, as the loop below would otherwise read quads the atlas does
        // not hold.
        ASSERT_EQ(atlas->getTotalQuads(), static_cast<ssize_t>(filled.size()));
        for (size_t q = 0; q < filled.size(); ++q) {
            const Vec2 cell(float(filled[q] % int(size.width)), float(filled[q] / int(size.width)));
            const Vec3& corner = atlas->getQuads()[q].bl.vertices;
            EXPECT_TRUE(Vec2(corner.x, corner.y).equals(layer->getPositionAt(cell)))
                << "quad " << q << " of cell " << filled[q] << " at " << corner.x << "," << corner.y;
        }
    }
};

// Ten tiles, at cells 0, 7, and so on to 63, stay under the capacity of 36, which follows from the
// 100 cells and not from the tiles.
TEST_F(TMXLayerTest, CapacityIsAThirdOfTheCellsAndGrowsWithTheTiles) {
    std::vector<uint32_t> cells(100, 0);
    for (int i = 0; i < 10; ++i) cells[size_t(i * 7)] = 1;
    TMXLayer* layer = map(10, 10, cells)->getLayer("l");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTextureAtlas()->getCapacity(), 36);
    expectAtlasMatchesCells(layer);
}

TEST_F(TMXLayerTest, EditsKeepTheAtlasInCellOrder) {
    std::vector<uint32_t> cells(36, 0);
    for (int i = 0; i < 36; i += 5) cells[size_t(i)] = 1 + uint32_t(i % 3);
    auto* tiled = map(6, 6, cells);
    TMXLayer* layer = tiled->getLayer("l");
    ASSERT_NE(layer, nullptr);
    expectAtlasMatchesCells(layer);
    // A fixed walk of inserts, replacements, removals and sprites.
    unsigned seed = 7;
    std::vector<Sprite*> sprites;
    for (int step = 0; step < 120; ++step) {
        // A linear congruential step: unsigned overflow wraps by definition, so each run walks the
        // same path. The low bits of such a generator repeat quickly, hence the shifts below.
        seed = seed * 1103515245u + 12345u;
        const Vec2 cell(float((seed >> 8) % 6), float((seed >> 12) % 6));
        switch ((seed >> 20) % 4) {
            // On an empty cell this inserts a quad, on a filled one it replaces the tile, so both
            // paths come up along the walk.
            case 0: layer->setTileGID(1 + (seed >> 4) % 4, cell); break;
            case 1: layer->setTileGID(2, cell, static_cast<TMXTileFlags>(TileFlipVertical)); break;
            case 2: layer->removeTileAt(cell); break;
            // Turns the tile into a sprite child while the cell keeps its GID, so the atlas must
            // still match.
            case 3: layer->getTileAt(cell); break;
        }
        SCOPED_TRACE(step);
        expectAtlasMatchesCells(layer);
        // The helper's ASSERT leaves only the helper. Without this check, later steps would go on
        // from a broken atlas and bury the first failure.
        if (HasFailure()) return;
    }
    // Sprites carry their quad's atlas index.
    for (Node* child : layer->getChildren()) {
        auto* sprite = static_cast<Sprite*>(child);
        // The tag is the cell number, and the index array leads from quad to cell. Inserting or
        // removing a quad ahead of a sprite's shifts it, so the sprite's index has to move along.
        EXPECT_EQ(layer->getAtlasIndexArray()[size_t(sprite->getAtlasIndex())], sprite->getTag());
    }
    // Removing a tile sprite empties its cell.
    if (layer->getChildrenCount() > 0) {
        auto* sprite = static_cast<Sprite*>(layer->getChildren().at(0));
        // Read before the removal, which may free the sprite.
        const int cell = sprite->getTag();
        layer->removeChild(sprite, true);
        EXPECT_EQ(layer->getTileGIDAt(Vec2(float(cell % 6), float(cell / 6))), 0u);
        expectAtlasMatchesCells(layer);
    }
}

// With every cell filled, quad and cell numbers agree. Automatic z is the row minus the row count:
// quad 0 in row 0 gets 0 - 10 = -10, quad 39 in row 9 gets -1. A fixed value applies whatever the
// row.
TEST_F(TMXLayerTest, AutomaticVertexZAndFixedValues) {
    std::vector<uint32_t> cells(40, 1);
    TMXLayer* layer = map(4, 10, cells, "><properties><property name=\"st_vertexz\" value=\"automatic\"/></properties")
                          ->getLayer("l");
    ASSERT_NE(layer, nullptr);
    TextureAtlas* atlas = layer->getTextureAtlas();
    EXPECT_FLOAT_EQ(atlas->getQuads()[0].bl.vertices.z, -10.0f);
    EXPECT_FLOAT_EQ(atlas->getQuads()[39].bl.vertices.z, -1.0f);
    TMXLayer* fixed = map(4, 10, cells, "><properties><property name=\"st_vertexz\" value=\"5\"/></properties")->getLayer("l");
    EXPECT_FLOAT_EQ(fixed->getTextureAtlas()->getQuads()[17].tr.vertices.z, 5.0f);
}

TEST_F(TMXLayerTest, ALayerPastSixteenBitIndicesDrawsInOneCall) {
    // 128 x 129 cells: more quads than 16-bit indices reach.
    TMXLayer* layer = map(128, 129, std::vector<uint32_t>(128 * 129, 1))->getLayer("l");
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->getTextureAtlas()->hasWideIndices());
    // 16512 quads have 66048 vertices, while 16-bit indices reach 65536, which is 16384 quads or
    // 128 full rows.
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 128 * 129);
    layer->setPosition(Vec2(-4 * 120, -4 * 125));  // the last cells in view
    drawOn(layer);
    EXPECT_EQ(renderer()->getDrawnBatches(), 1);
    // Six per quad, and for the whole layer: quads outside the window are counted as well.
    EXPECT_EQ(renderer()->getDrawnVertices(), 128 * 129 * 6);
    EXPECT_EQ(countNear(kRed, 2), GLTest::kWidth * GLTest::kHeight);
}

TEST_F(TMXLayerTest, ChildrenCannotBeAddedAndReleasedMapsRefuseEdits) {
    // Only four GIDs for 16 cells; the rest are padded with 0, which leaves two tiles in row 0.
    TMXLayer* layer = map(4, 4, {1, 1, 0, 0})->getLayer("l");
    ASSERT_NE(layer, nullptr);
    layer->addChild(Sprite::createWithTexture(layer->getTexture()));
    layer->addChild(Node::create(), 3, "named");
    EXPECT_EQ(layer->getChildrenCount(), 0);

    // Drops the GIDs but not the atlas. Queries then answer 0 or null, and edits must change
    // nothing.
    layer->releaseMap();
    EXPECT_EQ(layer->getTiles(), nullptr);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 0u);
    EXPECT_EQ(layer->getTileAt(Vec2(0, 0)), nullptr);
    layer->setTileGID(2, Vec2(2, 0));
    layer->removeTileAt(Vec2(0, 0));
    EXPECT_EQ(layer->getChildrenCount(), 0);
    drawOn(layer);
    EXPECT_EQ(renderer()->getDrawnVertices(), 2 * 6) << "the quads stay and are drawn";
    EXPECT_TRUE(PixelNear(readPixel(2, 14), kRed));
    // Column 2, where the refused setTileGID would have put a tile.
    EXPECT_TRUE(PixelNear(readPixel(10, 14), kClear));
}

}  // namespace
}  // namespace stage::test
