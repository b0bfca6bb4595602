// What both map classes and their layers share: reading a map into layers, drawing each
// cell's tile at its place with its flips, and tile edits.
#include "stage/scene/Sprite.h"
#include "stage/tilemaps/FastTMXLayer.h"
#include "stage/tilemaps/FastTMXTiledMap.h"
#include "stage/tilemaps/TMXLayer.h"
#include "stage/tilemaps/TMXTiledMap.h"
#include "stage/tilemaps/TMXTilesetInfo.h"
#include "TileMapTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace stage::test {
namespace {

// Runs each typed test below twice, once over TMXTiledMap with TMXLayer and once over the classes
// of the same names in the experimental namespace, so both have to meet the same expectations. A
// test builds a map from TMX text, finds its layers by name, edits or queries cells, then draws
// the map and reads pixels back from the surface. Cells count from the top left while pixels count
// from the bottom left, so the checks turn rows over. The sheet must be on disk before a map is
// built, which the base fixture's SetUp sees to.
struct SpriteMaps {
    using Map = TMXTiledMap;
    using Layer = TMXLayer;
};
// Has to offer the same alias names as SpriteMaps, because the fixture and the tests reach the
// classes only through Map and Layer.
struct FastMaps {
    using Map = experimental::TMXTiledMap;
    using Layer = experimental::TMXLayer;
};

class KindNames {
public:
    // GoogleTest calls this for each type in the list to name its suite. Any type other than
    // SpriteMaps gets "FastLayer", so a third kind needs a branch of its own to be told apart in
    // the results.
    template <typename T>
    static std::string GetName(int) {
        return std::is_same<T, SpriteMaps>::value ? "SpriteLayer" : "FastLayer";
    }
};

const Pixel kRed = pixelOf(kSheetRed), kGreen = pixelOf(kSheetGreen), kBlue = pixelOf(kSheetBlue),
            kWhite = pixelOf(kSheetWhite), kClear{0, 0, 0, 0};

// The flags are or-ed into a cell's GID: 4 | H is still tile 4, with its flip carried in the same
// 32-bit value.
constexpr uint32_t H = TileFlipHorizontal, V = TileFlipVertical, D = TileFlipDiagonal;

// Rows 0 and 1 plain tiles, rows 2 and 3 the split tile under each combination of flags.
const std::vector<uint32_t> kOrthoCells = {1, 2, 3, 0,  0, 1, 2, 3,  4, 4 | H, 4 | V, 4 | D,
                                           4 | D | H, 4 | D | V, 4 | D | H | V, 4 | H | V};

template <class Kind>
class TiledMapDrawTest : public TileMapDrawTest {
protected:
    using Map = typename Kind::Map;
    using Layer = typename Kind::Layer;

    // Builds a map with the single layer "l" from 16 cells, listed row by row from the top.
    // layerExtra goes straight after the height attribute, so it must start with a space. The null
    // check here doesn't end the test, so callers must assert on the result before using it.
    Map* orthoMap(const std::vector<uint32_t>& cells = kOrthoCells, const std::string& layerExtra = "") {
        Map* map = Map::createWithXML(
            mapDocument("orthogonal", 4, 4, 4, 4,
                        sheetTileset() + layerElement("l", 4, 4, dataElement(Encoding::Zlib, cells), layerExtra)),
            dir.path());
        EXPECT_NE(map, nullptr);
        return map;
    }

    // The colour at the centre of cell (x, y) of a 4 x 4 orthogonal map of 4-pixel tiles.
    static Pixel cellPixel(int x, int y) { return readPixel(x * 4 + 2, (3 - y) * 4 + 2); }
};
using Kinds = ::testing::Types<SpriteMaps, FastMaps>;
// The suite has to be registered before the first TYPED_TEST that names it.
TYPED_TEST_SUITE(TiledMapDrawTest, Kinds, KindNames);

TYPED_TEST(TiledMapDrawTest, OrthogonalCellsShowTheirTilesWithTheirFlips) {
    auto* map = this->orthoMap();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->getContentSize().equals(Size(16, 16)));
    this->drawOn(map);
    // The first eight cells of kOrthoCells as colours: GIDs 1, 2, 3 and 0 are red, green, blue and
    // nothing.
    const Pixel plain[2][4] = {{kRed, kGreen, kBlue, kClear}, {kClear, kRed, kGreen, kBlue}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_TRUE(PixelNear(this->cellPixel(x, y), plain[y][x])) << x << "," << y;

    // Quadrants top left, top right, bottom left, bottom right of each flipped cell.
    struct Case {
        int x, y;
        // Used only to label a failed check; the flags under test are those in kOrthoCells.
        const char* flags;
        Pixel tl, tr, bl, br;
    };
    // The diagonal flip comes first and swaps the top right and bottom left quadrants; H and V
    // then act on that result. For "DH", white red / green blue becomes white green / red blue,
    // and swapping left and right gives green white / blue red. In the other order the cells with
    // D and just one of H or V would come out differently.
    const Case cases[] = {
        {0, 2, "none", kWhite, kRed, kGreen, kBlue},   {1, 2, "H", kRed, kWhite, kBlue, kGreen},
        {2, 2, "V", kGreen, kBlue, kWhite, kRed},      {3, 2, "D", kWhite, kGreen, kRed, kBlue},
        {0, 3, "DH", kGreen, kWhite, kBlue, kRed},     {1, 3, "DV", kRed, kBlue, kWhite, kGreen},
        {2, 3, "DHV", kBlue, kRed, kGreen, kWhite},    {3, 3, "HV", kBlue, kGreen, kRed, kWhite},
    };
    for (const Case& c : cases) {
        // The cell's lower left corner on the surface. Row 3 is the bottom one, so cell (1, 2)
        // starts at (4, 4).
        const int px = c.x * 4, py = (3 - c.y) * 4;
        EXPECT_TRUE(PixelNear(this->quadrantPixel(px, py, 0, 0), c.tl)) << c.flags;
        EXPECT_TRUE(PixelNear(this->quadrantPixel(px, py, 1, 0), c.tr)) << c.flags;
        EXPECT_TRUE(PixelNear(this->quadrantPixel(px, py, 0, 1), c.bl)) << c.flags;
        EXPECT_TRUE(PixelNear(this->quadrantPixel(px, py, 1, 1), c.br)) << c.flags;
    }
}

TYPED_TEST(TiledMapDrawTest, IsometricCellsSitAtTheirCorners) {
    // Tiles of 8 x 4 make a 16 x 8 image, the size the tileset element below declares.
    writeSheet(this->dir.file("iso.png"), 8, 4);
    auto* map = TypeParam::Map::createWithXML(
        mapDocument("isometric", 2, 2, 8, 4,
                    tilesetElement("iso.png", 1, 8, 4, 16, 8) + layerElement("l", 2, 2, dataElement(Encoding::Csv, {1, 2, 3, 4}))),
        this->dir.path());
    ASSERT_NE(map, nullptr);
    auto* layer = map->getLayer("l");
    ASSERT_NE(layer, nullptr);
    // Positions are the lower left corners of the tiles' boxes. A step in x moves a tile half a
    // tile right and down (+4, -2), a step in y half a tile left and down (-4, -2), so (1, 1) ends
    // up right below (0, 0) at (4, 0).
    EXPECT_TRUE(layer->getPositionAt(Vec2(0, 0)).equals(Vec2(4, 4)));
    EXPECT_TRUE(layer->getPositionAt(Vec2(1, 0)).equals(Vec2(8, 2)));
    EXPECT_TRUE(layer->getPositionAt(Vec2(0, 1)).equals(Vec2(0, 2)));
    EXPECT_TRUE(layer->getPositionAt(Vec2(1, 1)).equals(Vec2(4, 0)));
    this->drawOn(map);
    // Points that only one cell covers.
    EXPECT_TRUE(PixelNear(this->readPixel(8, 7), kRed));     // (0, 0)
    EXPECT_TRUE(PixelNear(this->readPixel(14, 3), kGreen));  // (1, 0)
    EXPECT_TRUE(PixelNear(this->readPixel(1, 3), kBlue));    // (0, 1)
    // Only cell (1, 1) covers this point. It holds the split tile, and any of its four colours is
    // accepted, so this shows that the tile was drawn there, not which quadrant.
    EXPECT_TRUE(PixelNear(this->readPixel(6, 0), kRed) || PixelNear(this->readPixel(6, 0), kGreen) ||
                PixelNear(this->readPixel(6, 0), kWhite) || PixelNear(this->readPixel(6, 0), kBlue));
    EXPECT_TRUE(PixelNear(this->readPixel(0, 7), kClear));
}

TYPED_TEST(TiledMapDrawTest, TileEditsKeepEveryLookupRight) {
    // Row 0 has a gap between filled cells, and the last cell carries a flip, so edits happen
    // before, between and after tiles that must stay findable.
    auto* map = this->orthoMap({1, 2, 0, 3,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 4 | H});
    ASSERT_NE(map, nullptr);
    auto* layer = map->getLayer("l");
    ASSERT_NE(layer, nullptr);
    TMXTileFlags flags;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(3, 3), &flags), 4u);
    EXPECT_EQ(flags, TileFlipHorizontal);

    // Into an empty cell between two filled ones, then the same again (no change).
    layer->setTileGID(2, Vec2(2, 0));
    layer->setTileGID(2, Vec2(2, 0));
    // Blue looks the same upside down, so the pixel check can't show this flip; the flags read
    // back further down do.
    layer->setTileGID(3, Vec2(1, 1), static_cast<TMXTileFlags>(TileFlipVertical));
    layer->setTileGID(3, Vec2(0, 0));  // replace
    layer->removeTileAt(Vec2(3, 0));
    layer->removeTileAt(Vec2(3, 0));   // already empty
    this->drawOn(map);
    EXPECT_TRUE(PixelNear(this->cellPixel(0, 0), kBlue));
    EXPECT_TRUE(PixelNear(this->cellPixel(1, 0), kGreen));
    EXPECT_TRUE(PixelNear(this->cellPixel(2, 0), kGreen));
    EXPECT_TRUE(PixelNear(this->cellPixel(3, 0), kClear));
    EXPECT_TRUE(PixelNear(this->cellPixel(1, 1), kBlue));
    // Indexed as x + y * 4. The last entry is 4, not 4 | H, because getTileGIDAt returns the GID
    // without its flags.
    const std::vector<uint32_t> expected = {3, 2, 2, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(layer->getTileGIDAt(Vec2(i % 4, i / 4)), expected[i]) << i;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 1), &flags), 3u);
    EXPECT_EQ(flags, TileFlipVertical);

    // A tile turned into a sprite: the same sprite twice, drawn where the tile was, moved
    // with the sprite, and removed with its cell.
    EXPECT_EQ(layer->getTileAt(Vec2(2, 1)), nullptr);
    // Asking for the sprite of an empty cell must not leave a child behind.
    EXPECT_EQ(layer->getChildrenCount(), 0);
    Sprite* tile = layer->getTileAt(Vec2(1, 0));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(1, 0)), tile);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 2u);
    // Column 1 starts at x = 4, and row 0 of four is the top one, at y = (4 - 1 - 0) * 4 = 12.
    EXPECT_TRUE(tile->getPosition().equals(Vec2(4, 12)));
    tile->setPosition(Vec2(8, 8));
    this->drawOn(map);
    // Once a sprite stands for the tile, the layer must not draw the tile at its old place as
    // well.
    EXPECT_TRUE(PixelNear(this->cellPixel(1, 0), kClear));
    EXPECT_TRUE(PixelNear(this->cellPixel(2, 1), kGreen)) << "the sprite moved to an empty cell";
    // The edit is addressed by the cell, not by where the sprite now stands: the sprite keeps its
    // moved place and only its picture changes.
    layer->setTileGID(1, Vec2(1, 0));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 1u);
    this->drawOn(map);
    EXPECT_TRUE(PixelNear(this->cellPixel(2, 1), kRed)) << "the sprite shows the new tile";
    // Setting GID 0 empties the cell and drops its sprite from the layer, so `tile` is not used
    // after this line.
    layer->setTileGID(0, Vec2(1, 0));
    EXPECT_EQ(layer->getChildrenCount(), 0);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 0u);
    this->drawOn(map);
    EXPECT_TRUE(PixelNear(this->cellPixel(2, 1), kClear));
    EXPECT_TRUE(PixelNear(this->cellPixel(1, 1), kBlue));
    EXPECT_TRUE(PixelNear(this->cellPixel(0, 0), kBlue));
    EXPECT_TRUE(PixelNear(this->cellPixel(2, 0), kGreen));
    // Removing one tile must leave the lookups of all the others intact; index 1 is the emptied
    // cell (1, 0).
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(layer->getTileGIDAt(Vec2(i % 4, i / 4)), i == 1 ? 0u : expected[i]) << i;

    // Coordinates outside the layer are refused.
    for (const Vec2& outside : {Vec2(4, 0), Vec2(-1, 0), Vec2(0, 4), Vec2(0, -0.5f), Vec2(1e9f, 1e9f)}) {
        // flags still holds TileFlipVertical from the earlier query on the first pass, so reading
        // 0 shows that a refused lookup clears it too. A y of -0.5 is among the cases because
        // plain truncation would turn it into row 0.
        EXPECT_EQ(layer->getTileGIDAt(outside, &flags), 0u);
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(layer->getTileAt(outside), nullptr);
        layer->setTileGID(1, outside);
        layer->removeTileAt(outside);
    }
    EXPECT_EQ(layer->getChildrenCount(), 0);
}

TYPED_TEST(TiledMapDrawTest, SpritesOfTilesTakeTheirFlips) {
    auto* map = this->orthoMap({4, 4, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0});
    ASSERT_NE(map, nullptr);
    auto* layer = map->getLayer("l");
    // The sprites are fetched before the flips are set, so the edits below have to reach sprites
    // that already exist.
    Sprite* first = layer->getTileAt(Vec2(0, 0));
    Sprite* second = layer->getTileAt(Vec2(1, 0));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Same result as the "DH" cell of the orthogonal test, but here the sprite has to show it.
    layer->setTileGID(4, Vec2(0, 0), static_cast<TMXTileFlags>(TileFlipDiagonal | TileFlipHorizontal));
    layer->setTileGID(4, Vec2(1, 0), static_cast<TMXTileFlags>(TileFlipVertical));
    TMXTileFlags flags;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0), &flags), 4u);
    EXPECT_EQ(flags, TileFlipDiagonal | TileFlipHorizontal);
    this->drawOn(map);
    // A quarter turn clockwise, then the split tile upside down.
    EXPECT_TRUE(PixelNear(this->quadrantPixel(0, 12, 0, 0), kGreen));
    EXPECT_TRUE(PixelNear(this->quadrantPixel(0, 12, 1, 0), kWhite));
    EXPECT_TRUE(PixelNear(this->quadrantPixel(0, 12, 0, 1), kBlue));
    EXPECT_TRUE(PixelNear(this->quadrantPixel(0, 12, 1, 1), kRed));
    EXPECT_TRUE(PixelNear(this->quadrantPixel(4, 12, 0, 0), kGreen));
    EXPECT_TRUE(PixelNear(this->quadrantPixel(4, 12, 1, 0), kBlue));
    EXPECT_TRUE(PixelNear(this->quadrantPixel(4, 12, 0, 1), kWhite));
    EXPECT_TRUE(PixelNear(this->quadrantPixel(4, 12, 1, 1), kRed));
}

TYPED_TEST(TiledMapDrawTest, LayersOfNoTilesetOrNoImageDrawNothing) {
    // "empty" has no GID to find a tileset by, while "orphan" names tile 1 in every cell, which no
    // tileset or no loadable image can supply.
    const std::string layers = layerElement("empty", 4, 4, dataElement(Encoding::Base64, std::vector<uint32_t>(16, 0))) +
                               layerElement("orphan", 4, 4, dataElement(Encoding::Base64, std::vector<uint32_t>(16, 1)));
    struct Case {
        const char* name;
        std::string tilesets;
    };
    for (const Case& c : {Case{"no tileset", ""}, Case{"missing image", tilesetElement("gone.png", 1, 4, 4, 8, 8)}}) {
        auto* map = TypeParam::Map::createWithXML(mapDocument("orthogonal", 4, 4, 4, 4, c.tilesets + layers), this->dir.path());
        ASSERT_NE(map, nullptr) << c.name;
        EXPECT_EQ(map->getChildrenCount(), 2) << c.name;
        auto* orphan = map->getLayer("orphan");
        ASSERT_NE(orphan, nullptr) << c.name;
        // The GIDs stay readable without a texture; only sprites and drawing depend on one.
        EXPECT_EQ(orphan->getTileGIDAt(Vec2(1, 1)), 1u);
        EXPECT_EQ(orphan->getTileAt(Vec2(1, 1)), nullptr);
        // Edits on a layer that can't draw must go through without adding anything to the frame,
        // which the batch and pixel counts below confirm.
        orphan->setTileGID(2, Vec2(1, 1));
        orphan->removeTileAt(Vec2(2, 2));
        this->drawOn(map);
        EXPECT_EQ(this->renderer()->getDrawnBatches(), 0) << c.name;
        EXPECT_EQ(this->countNear(kClear, 0), GLTest::kWidth * GLTest::kHeight) << c.name;
    }
}

// Layers in a compression the reader does not inflate are built without tiles: they draw
// nothing and their cells read as empty (each with a log line), while a layer beside them
// draws as usual.
TYPED_TEST(TiledMapDrawTest, LayersInACompressionNotReadDrawNothing) {
    std::vector<uint32_t> oneGreen(16, 0);
    oneGreen[0] = 2;
    // The "lz4" layer really holds plain GID bytes under that name. A reader that ignored the
    // compression attribute would find tiles there, such as 2 in cell (1, 0), and fail the checks
    // below.
    const std::string body = this->sheetTileset() +
                             layerElement("zstd", 4, 2, compressedDataElement("zstd", kZstdFrameBase64)) +
                             layerElement("lz4", 4, 4, compressedDataElement("lz4", base64(gidBytes(kOrthoCells)))) +
                             layerElement("read", 4, 4, dataElement(Encoding::Gzip, oneGreen));
    auto* map = TypeParam::Map::createWithXML(mapDocument("orthogonal", 4, 4, 4, 4, body), this->dir.path());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getChildrenCount(), 3);
    for (const char* name : {"zstd", "lz4"}) {
        SCOPED_TRACE(name);
        auto* layer = map->getLayer(name);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getTiles(), nullptr);
        EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 0u);
        EXPECT_EQ(layer->getTileAt(Vec2(1, 0)), nullptr);
        // The cell is inside both layers, so this edit isn't refused for its coordinates; it must
        // still not create a tile array.
        layer->setTileGID(2, Vec2(1, 1));
        layer->removeTileAt(Vec2(1, 0));
        EXPECT_EQ(layer->getTiles(), nullptr);
    }
    this->drawOn(map);
    // Only the read layer's one green tile, at the map's top left.
    EXPECT_EQ(this->renderer()->getDrawnBatches(), 1);
    EXPECT_TRUE(PixelNear(this->cellPixel(0, 0), kGreen));
    // One 4 x 4 tile covers 16 pixels; the rest of the surface stays clear.
    EXPECT_EQ(this->countNear(kClear, 0), GLTest::kWidth * GLTest::kHeight - 16);
}

TYPED_TEST(TiledMapDrawTest, MapBuildsVisibleLayersInOrder) {
    // Each layer lists only one or two GIDs for its 50 cells, which is enough here because the map
    // is never drawn. The second tileset reuses the same image from GID 50 on.
    const std::string body = "<property name=\"level\" value=\"3\"/>" + this->sheetTileset() + tilesetElement("sheet.png", 50, 4, 4, 8, 8) +
                             layerElement("A", 10, 5, dataElement(Encoding::Gzip, {3})) +
                             layerElement("B", 10, 5, dataElement(Encoding::Gzip, {3}), " visible=\"0\"") +
                             layerElement("C", 10, 5, dataElement(Encoding::Gzip, {3, 55})) +
                             "<objectgroup name=\"things\"/>";
    auto* map = TypeParam::Map::createWithXML(mapDocument("orthogonal", 10, 5, 32, 32, body), this->dir.path());
    ASSERT_NE(map, nullptr);
    // The hidden layer "B" gets no child at all, so it can't be looked up by name either.
    ASSERT_EQ(map->getChildrenCount(), 2);
    auto* a = map->getLayer("A");
    auto* c = map->getLayer("C");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(map->getLayer("B"), nullptr);
    EXPECT_EQ(a->getTag(), 0);
    EXPECT_EQ(a->getLocalZOrder(), 0);
    // Tags count the layers built, not those in the document: "C" is third in the text but gets 1,
    // as "B" is skipped.
    EXPECT_EQ(c->getTag(), 1);
    EXPECT_EQ(a->getTileSet()->getFirstGid(), 1);
    // "C" holds 3 and 55 but has a single tileset, the one starting at 50. The sheet has just four
    // tiles, 50 to 53, so the choice doesn't depend on 55 being on it.
    EXPECT_EQ(c->getTileSet()->getFirstGid(), 50);
    // 10 x 5 cells of the map's own 32-pixel tiles, not the tilesets' 4-pixel ones.
    EXPECT_TRUE(map->getContentSize().equals(Size(320, 160)));
    EXPECT_EQ(map->getProperty("level").asString(), "3");
    EXPECT_TRUE(map->getProperty("missing").isNull());
    EXPECT_TRUE(map->getPropertiesForGID(7).isNull());
    EXPECT_NE(map->getObjectGroup("things"), nullptr);
    EXPECT_EQ(map->getObjectGroup("nothing"), nullptr);

    map->setTag(7);
    // A plain node counts in the description too: two layers and this child give "Layers = 3".
    map->addChild(Node::create());
    const std::string prefix = std::is_same<TypeParam, SpriteMaps>::value ? "<TMXTiledMap" : "<FastTMXTiledMap";
    EXPECT_EQ(map->getDescription(), prefix + " | Tag = 7, Layers = 3");
    const std::string layerPrefix = std::is_same<TypeParam, SpriteMaps>::value ? "<TMXLayer" : "<FastTMXLayer";
    // The size is that of a map tile, not the layer's 10 x 5 cells.
    EXPECT_EQ(c->getDescription(), layerPrefix + " | tag = 1, size = 32,32>");
}

TYPED_TEST(TiledMapDrawTest, UnreadableMapsGiveNoMap) {
    EXPECT_EQ(TypeParam::Map::createWithXML("", this->dir.path()), nullptr);
    EXPECT_EQ(TypeParam::Map::create(this->dir.file("missing.tmx")), nullptr);
    // Read from a file, the map is given no folder for its images, so "sheet.png" has to be found
    // beside it; the red cell shows that it was. This is also the one test here with GIDs as XML
    // tile elements.
    ASSERT_TRUE(writeFile(this->dir.file("map.tmx"),
                          mapDocument("orthogonal", 4, 4, 4, 4, this->sheetTileset() + layerElement("l", 4, 4, dataElement(Encoding::Xml, kOrthoCells)))));
    auto* map = TypeParam::Map::create(this->dir.file("map.tmx"));
    ASSERT_NE(map, nullptr);
    this->drawOn(map);
    EXPECT_TRUE(PixelNear(this->cellPixel(0, 0), kRed));
}

}  // namespace
}  // namespace stage::test
