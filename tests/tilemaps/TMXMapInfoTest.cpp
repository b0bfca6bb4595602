/*
 * Checks how TMX text becomes a map record: layers with their GIDs, tilesets, object groups and
 * properties. Most tests assemble a document from small element helpers, parse it from a string or
 * a temporary file, and compare the record with values worked out by hand. A large part covers
 * input that is short, too long, compressed in an unread form, misplaced or oversized, where a
 * single bad element should cost only itself and leave the elements after it intact. The last test
 * goes one step further and builds both kinds of map from the text.
 */
#include "stage/platform/FileUtils.h"
#include "stage/tilemaps/FastTMXTiledMap.h"
#include "stage/tilemaps/TMXTiledMap.h"
#include "stage/tilemaps/TMXMapInfo.h"
#include "TileMapTestSupport.h"
#include "support/LogCapture.h"
#include "support/PeakMemory.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

// Six GIDs for a 3 x 2 layer: plain, empty, flipped singly and in combination. The last one sets
// all 29 bits below the three flip flags, so an encoding that loses precision or masks too much
// shows up.
const std::vector<uint32_t> kGids = {1, 0, TileFlipHorizontal | 5, TileFlipVertical | 2,
                                     TileFlipDiagonal | TileFlipHorizontal | 3, 0x1fffffff};

// Gives an empty vector for a layer without tiles, so refused layers compare like any other.
// Otherwise it copies cellCount() GIDs, padding included.
std::vector<uint32_t> tilesOf(TMXLayerInfo* layer) {
    if (layer->getTiles() == nullptr) return {};
    return std::vector<uint32_t>(layer->getTiles(), layer->getTiles() + layer->cellCount());
}

// The size given here is the map's. Layers state their own in the body and need not match it.
TMXMapInfo* readMap(const std::string& body, int w = 3, int h = 2) {
    return TMXMapInfo::createWithXML(mapDocument("orthogonal", w, h, 32, 32, body), "");
}

class TMXMapInfoTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the autoreleased records go while the harness
    // still exists. Until then the raw pointers the tests hold stay valid.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    DirectorHarness harness;
    TempDir dir;
};

TEST_F(TMXMapInfoTest, EveryEncodingReadsTheSameGIDsWithTheirFlags) {
    for (Encoding e : {Encoding::Xml, Encoding::Base64, Encoding::Zlib, Encoding::Gzip, Encoding::Csv}) {
        TMXMapInfo* info = readMap(layerElement("ground", 3, 2, dataElement(e, kGids)));
        ASSERT_NE(info, nullptr) << encodingName(e);
        ASSERT_EQ(info->getLayers().size(), 1);
        EXPECT_EQ(tilesOf(info->getLayers().at(0)), kGids) << encodingName(e);
        // Text left over, or a reader still collecting characters, would run into the data of the
        // next layer.
        EXPECT_TRUE(info->getCurrentString().empty()) << encodingName(e);
        EXPECT_FALSE(info->isStoringCharacters()) << encodingName(e);
    }
}

// The lines that say a layer's compression is not read.
std::vector<std::string> unreadCompressionLines() {
    std::vector<std::string> found;
    // Passes over other log lines, so a test that uses this compares only the refusals, in the
    // order they were logged.
    for (const std::string& line : LogCapture::lines())
        if (line.find("which is not read") != std::string::npos) found.push_back(line);
    return found;
}

// The bundled game's one map in six forms (the guide reads them): five give the same
// tiles; zstd, which the reader does not inflate, gives a layer without tiles and one log
// line naming the layer and the compression, rather than its compressed bytes as GIDs.
TEST_F(TMXMapInfoTest, TheGameMapsReadInEveryFormButZstd) {
    const std::vector<uint32_t> ledgeOverGrass = {0, 2, 2, 0, 1, 1, 1, 1};
    for (const char* form : {"csv", "base64", "zlib", "gzip", "xml", "zstd"}) {
        SCOPED_TRACE(form);
        // Declared inside the loop, so each form is judged by its own lines.
        LogCapture log;
        TMXMapInfo* info = TMXMapInfo::create(std::string(gameSourceDir()) + "/res/maps/" + form + ".tmx");
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->getLayers().size(), 1);
        const bool read = std::string(form) != "zstd";
        EXPECT_EQ(tilesOf(info->getLayers().at(0)), read ? ledgeOverGrass : std::vector<uint32_t>());
        const std::vector<std::string> expected =
            read ? std::vector<std::string>()
                 : std::vector<std::string>{"TMXMapInfo: layer \"ground\" has compression \"zstd\", which is not read; "
                                            "the layer has no tiles\n"};
        // Compares the whole log, so the five forms that are read must also log nothing.
        EXPECT_EQ(LogCapture::lines(), expected);
    }
}

// Any compression other than zlib and gzip leaves its layer without tiles, with one line
// per layer, even where the bytes would read as GIDs; an empty one is none, and the
// layers after read as usual.
TEST_F(TMXMapInfoTest, LayersInACompressionNotReadHaveNoTiles) {
    // Sixteen uncompressed bytes, exactly a 2 x 2 layer. Were the "lz4" label ignored, they would
    // read as 1, 2, 3, 4, just as they do under the empty compression.
    const std::string plain = base64(gidBytes({1, 2, 3, 4}));
    LogCapture log;
    // The refused layers come first, so that anything they left behind in the reader would show in
    // the two after them.
    TMXMapInfo* info = readMap(layerElement("frame", 4, 1, compressedDataElement("zstd", kZstdFrameBase64)) +
                                   layerElement("plain bytes", 2, 2, compressedDataElement("lz4", plain)) +
                                   layerElement("empty", 2, 2, compressedDataElement("", plain)) +
                                   layerElement("next", 2, 2, dataElement(Encoding::Zlib, {5, 6, 7, 8})),
                               2, 2);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 4);
    EXPECT_EQ(info->getLayers().at(0)->getTiles(), nullptr);
    EXPECT_EQ(info->getLayers().at(1)->getTiles(), nullptr);
    EXPECT_EQ(tilesOf(info->getLayers().at(2)), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(tilesOf(info->getLayers().at(3)), (std::vector<uint32_t>{5, 6, 7, 8}));
    EXPECT_EQ(unreadCompressionLines(),
              (std::vector<std::string>{
                  "TMXMapInfo: layer \"frame\" has compression \"zstd\", which is not read; the layer has no tiles\n",
                  "TMXMapInfo: layer \"plain bytes\" has compression \"lz4\", which is not read; the layer has no tiles\n"}))
        << LogCapture::all();
    EXPECT_TRUE(info->getCurrentString().empty());
    EXPECT_FALSE(info->isStoringCharacters());
}

TEST_F(TMXMapInfoTest, MapAndLayerAttributes) {
    TMXMapInfo* info = TMXMapInfo::createWithXML(
        mapDocument("isometric", 10, 5, 64, 32,
                    layerElement("a", 1, 1, dataElement(Encoding::Xml, {1})) +
                        layerElement("b", 1, 1, dataElement(Encoding::Xml, {1}), " visible=\"0\" opacity=\"0.5\"") +
                        layerElement("c", 1, 1, dataElement(Encoding::Xml, {1}), " visible=\"false\" x=\"2\" y=\"-3\"")),
        "");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), MapOrientationIsometric);
    EXPECT_TRUE(info->getMapSize().equals(Size(10, 5)));
    EXPECT_TRUE(info->getTileSize().equals(Size(64, 32)));
    ASSERT_EQ(info->getLayers().size(), 3);
    TMXLayerInfo* a = info->getLayers().at(0);
    TMXLayerInfo* b = info->getLayers().at(1);
    TMXLayerInfo* c = info->getLayers().at(2);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->getOpacity(), 255);
    EXPECT_FALSE(b->isVisible());
    // 0.5 * 255 is 127.5, cut to 127 rather than rounded.
    EXPECT_EQ(b->getOpacity(), 127);
    // Both "0" and "false" hide a layer.
    EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(c->getOffset().equals(Vec2(2, -3)));

    // Any other orientation, or none, is orthogonal.
    for (const char* orientation : {"staggered", ""}) {
        TMXMapInfo* other = TMXMapInfo::createWithXML(mapDocument(orientation, 1, 1, 8, 8, ""), "");
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->getOrientation(), MapOrientationOrthogonal) << orientation;
    }
}

TEST_F(TMXMapInfoTest, ExternalTilesetsTakeTheFirstGidOfTheReference) {
    // The firstgid of 99 in this file must lose to the 5 of the reference, since the map decides
    // where a tileset's GIDs begin. The file lies in a subfolder so that the image path below can
    // tell the map's folder from the tileset's.
    ASSERT_TRUE(writeFile(dir.file("sets/a.tsx"),
                          "<tileset firstgid=\"99\" name=\"outer\" tilewidth=\"16\" tileheight=\"8\" spacing=\"2\" "
                          "margin=\"1\"><image source=\"sheet.png\"/><tile id=\"3\"><property name=\"kind\" "
                          "value=\"door\"/></tile></tileset>"));
    const std::string body = "<tileset firstgid=\"5\" source=\"sets/a.tsx\"/>" +
                             tilesetElement("inline.png", 20, 8, 8, 16, 16);
    ASSERT_TRUE(writeFile(dir.file("map.tmx"), mapDocument("orthogonal", 2, 2, 8, 8, body)));
    TMXMapInfo* info = TMXMapInfo::create(dir.file("map.tmx"));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets().size(), 2);
    TMXTilesetInfo* outer = info->getTilesets().at(0);
    EXPECT_EQ(outer->getName(), "outer");
    EXPECT_EQ(outer->getFirstGid(), 5);
    EXPECT_TRUE(outer->getTileSize().equals(Size(16, 8)));
    EXPECT_EQ(outer->getSpacing(), 2);
    EXPECT_EQ(outer->getMargin(), 1);
    // Image paths inside a tileset file resolve against the map's folder.
    EXPECT_EQ(outer->getSourceImage(), dir.path() + "/sheet.png");
    EXPECT_EQ(info->getTilesets().at(1)->getFirstGid(), 20);
    EXPECT_EQ(info->getTilesets().at(1)->getSourceImage(), dir.path() + "/inline.png");
    // Tile properties are keyed by GID, not by the id within the tileset: first GID 5 plus id 3 is
    // 8.
    EXPECT_EQ(info->getTileProperties().at(8).asValueMap().at("kind").asString(), "door");

    // From a string, paths resolve against the resource path.
    TMXMapInfo* fromText = TMXMapInfo::createWithXML(mapDocument("orthogonal", 1, 1, 8, 8, body), dir.path());
    ASSERT_NE(fromText, nullptr);
    ASSERT_EQ(fromText->getTilesets().size(), 2);
    EXPECT_EQ(fromText->getTilesets().at(0)->getFirstGid(), 5);
    EXPECT_EQ(fromText->getTilesets().at(1)->getSourceImage(), dir.path() + "/inline.png");
}

TEST_F(TMXMapInfoTest, TilesetFilesThatReferToThemselvesAreReadOnce) {
    // Three kinds of loop: a file that names itself, two files that name each other, and the map
    // named as a tileset of its own.
    ASSERT_TRUE(writeFile(dir.file("self.tsx"),
                          "<tileset name=\"self\" tilewidth=\"8\" tileheight=\"8\"><tileset firstgid=\"1\" "
                          "source=\"self.tsx\"/></tileset>"));
    ASSERT_TRUE(writeFile(dir.file("a.tsx"), "<tileset name=\"a\"><tileset firstgid=\"1\" source=\"b.tsx\"/></tileset>"));
    ASSERT_TRUE(writeFile(dir.file("b.tsx"), "<tileset name=\"b\"><tileset firstgid=\"1\" source=\"a.tsx\"/></tileset>"));
    ASSERT_TRUE(writeFile(dir.file("loop.tmx"), mapDocument("orthogonal", 1, 1, 8, 8,
                                                            "<tileset firstgid=\"1\" source=\"self.tsx\"/>"
                                                            "<tileset firstgid=\"3\" source=\"a.tsx\"/>"
                                                            "<tileset firstgid=\"7\" source=\"loop.tmx\"/>")));
    TMXMapInfo* info = TMXMapInfo::create(dir.file("loop.tmx"));
    ASSERT_NE(info, nullptr);
    std::vector<std::string> names;
    for (TMXTilesetInfo* t : info->getTilesets()) names.push_back(t->getName() + ":" + std::to_string(t->getFirstGid()));
    // The outer tileset comes before the one nested in it. "self" and "a" appear once although
    // they are named again from inside, "b" takes the first GID of the reference within "a", and
    // the map's reference to itself adds nothing.
    EXPECT_EQ(names, (std::vector<std::string>{"self:1", "a:3", "b:1"}));
}

TEST_F(TMXMapInfoTest, ObjectsFlipToYUpInPointsWithTheirProperties) {
    // The names repeat on purpose: a map property given twice keeps its first value, an object
    // property its last. The property after the objects shows that a group takes its own only
    // before them.
    const std::string body =
        "<property name=\"music\" value=\"first\"/><property name=\"music\" value=\"second\"/><property name=\"bare\"/>"
        "<objectgroup name=\"spawns\"><property name=\"team\" value=\"red\"/>"
        "<object name=\"hero\" type=\"start\" x=\"10\" y=\"20\" width=\"4\" height=\"8\">"
        "<properties><property name=\"speed\" value=\"1\"/><property name=\"speed\" value=\"2\"/>"
        "<property name=\"x\" value=\"override\"/></properties></object>"
        "<object name=\"hero\" x=\"1\" y=\"2\"/>"
        "<property name=\"late\" value=\"ignored\"/>"
        "</objectgroup>"
        "<objectgroup name=\"shapes\" x=\"1\" y=\"2\"><object name=\"wall\" x=\"0\" y=\"0\">"
        "<polygon points=\"0,0 10,5\"/><polyline points=\"7  -3,-4 8\"/></object></objectgroup>";
    TMXMapInfo* info = TMXMapInfo::createWithXML(mapDocument("orthogonal", 10, 10, 32, 32, body), "");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getProperties().at("music").asString(), "first");
    // A property without a value is present but null, unlike one that is absent from the map.
    EXPECT_TRUE(info->getProperties().at("bare").isNull());
    ASSERT_EQ(info->getObjectGroups().size(), 2);
    TMXObjectGroup* spawns = info->getObjectGroups().at(0);
    EXPECT_EQ(spawns->getProperty("team").asString(), "red");
    EXPECT_TRUE(spawns->getProperty("late").isNull());
    EXPECT_TRUE(spawns->getProperty("missing").isNull());
    // Two objects are called "hero", and the lookup by name gives the first; the second is reached
    // by its index further down.
    ValueMap hero = spawns->getObject("hero");
    EXPECT_EQ(hero.at("type").asString(), "start");
    // Properties share one map with the object's attributes, so a property named "x" replaces the
    // position read from the element.
    EXPECT_EQ(hero.at("x").asString(), "override");
    EXPECT_FLOAT_EQ(hero.at("y").asFloat(), 292.0f);  // 320 - 20 - 8
    EXPECT_FLOAT_EQ(hero.at("width").asFloat(), 4.0f);
    EXPECT_EQ(hero.at("speed").asString(), "2");
    EXPECT_TRUE(spawns->getObject("nobody").empty());
    // An object without a size: its point, y counted up from the map's bottom edge.
    const ValueMap& plainHero = spawns->getObjects().at(1).asValueMap();
    EXPECT_FLOAT_EQ(plainHero.at("x").asFloat(), 1.0f);
    EXPECT_FLOAT_EQ(plainHero.at("y").asFloat(), 318.0f);  // 320 - 2

    TMXObjectGroup* shapes = info->getObjectGroups().at(1);
    // The group's offset is given in tiles: 1 and 2 times the 32-pixel tile make 32 and 64.
    EXPECT_TRUE(shapes->getPositionOffset().equals(Vec2(32, 64)));
    ValueMap wall = shapes->getObject("wall");
    EXPECT_FLOAT_EQ(wall.at("x").asFloat(), 32.0f);
    // The group's 64 counts downward like the object's own y, so both are taken from the map
    // height of 10 * 32 = 320.
    EXPECT_FLOAT_EQ(wall.at("y").asFloat(), 320.0f - 64.0f);
    const ValueVector& points = wall.at("points").asValueVector();
    ASSERT_EQ(points.size(), 2u);
    // Points get the group's offset but are not flipped: "0,0" becomes 32, 64 and "10,5" becomes
    // 42, 69, with y still counted downward, unlike the object's own y.
    EXPECT_EQ(points[0].asValueMap().at("x").asInt(), 32);
    EXPECT_EQ(points[0].asValueMap().at("y").asInt(), 64);
    EXPECT_EQ(points[1].asValueMap().at("x").asInt(), 42);
    EXPECT_EQ(points[1].asValueMap().at("y").asInt(), 69);
    // "7", an empty pair, "-3,-4", "8": missing parts are left out.
    const ValueVector& line = wall.at("polylinePoints").asValueVector();
    // Pairs are split at single spaces, so the double space yields an empty one. It keeps its
    // place in the list, and the pairs behind it keep theirs.
    ASSERT_EQ(line.size(), 4u);
    EXPECT_EQ(line[0].asValueMap().size(), 1u);
    EXPECT_TRUE(line[1].asValueMap().empty());
    // -4 + 64 = 60.
    EXPECT_EQ(line[2].asValueMap().at("y").asInt(), 60);
}

TEST_F(TMXMapInfoTest, TileRectanglesFollowMarginAndSpacing) {
    TMXTilesetInfo tileset;
    tileset.setFirstGid(1);
    tileset.setTileSize(Size(32, 32));
    tileset.setSpacing(2);
    tileset.setMargin(1);
    tileset.setImageSize(Size(100, 100));
    // Two tiles fit across 100 pixels, so GID 4, index 3, is column 1 of row 1. Each step is 32 +
    // 2 pixels, and 1 + 34 = 35 both ways.
    EXPECT_TRUE(tileset.getRectForGID(4).equals(Rect(35, 35, 32, 32)));
    // The flip flags have to be masked off before the index is worked out, or the tile would lie
    // far outside the image.
    EXPECT_TRUE(tileset.getRectForGID(TileFlipAll | 4).equals(Rect(35, 35, 32, 32)));
    tileset.setImageSize(Size(20, 20));  // narrower than a tile: one row
    // Index 2 in a single row: 1 + 2 * 34 = 69.
    EXPECT_TRUE(tileset.getRectForGID(3).equals(Rect(69, 1, 32, 32)));
    // With no tile size and no spacing the step is 0, which cannot serve as a divisor; the result
    // is an empty rectangle at the margin.
    tileset.setTileSize(Size(0, 0));
    tileset.setSpacing(0);
    EXPECT_TRUE(tileset.getRectForGID(3).equals(Rect(1, 1, 0, 0)));
}

// Faults of hostile files: each gives a clear outcome and reads nothing outside a buffer.
// Compressed data inflate at most to the layer's own size: longer ones are refused.
TEST_F(TMXMapInfoTest, ShortDataIsPaddedAndLongDataCutOrRefused) {
    for (Encoding e : {Encoding::Base64, Encoding::Zlib, Encoding::Gzip, Encoding::Csv}) {
        TMXMapInfo* shortMap = readMap(layerElement("l", 3, 2, dataElement(e, {7, 8})));
        ASSERT_NE(shortMap, nullptr);
        EXPECT_EQ(tilesOf(shortMap->getLayers().at(0)), (std::vector<uint32_t>{7, 8, 0, 0, 0, 0})) << encodingName(e);
        TMXMapInfo* longMap = readMap(layerElement("l", 2, 1, dataElement(e, {7, 8, 9})));
        ASSERT_NE(longMap, nullptr);
        const bool compressed = e == Encoding::Zlib || e == Encoding::Gzip;
        // The 2 x 1 layer holds 8 bytes and three GIDs take 12. Plain base64 and CSV keep the
        // first two, while a compressed stream that goes past the limit loses the whole layer.
        const std::vector<uint32_t> expected = compressed ? std::vector<uint32_t>() : std::vector<uint32_t>({7, 8});
        EXPECT_EQ(tilesOf(longMap->getLayers().at(0)), expected) << encodingName(e);
    }
    // Bytes that end inside a GID keep what they hold.
    TMXMapInfo* ragged = readMap(layerElement("l", 2, 1, "<data encoding=\"base64\">" + base64(std::string("\x05\x00\x00\x00\x06", 5)) + "</data>"));
    // Five bytes for two GIDs: the second has only its lowest byte, 6, and the missing three count
    // as 0. The string is built with an explicit length because it contains zero bytes.
    EXPECT_EQ(tilesOf(ragged->getLayers().at(0)), (std::vector<uint32_t>{5, 6}));
    // XML tiles: a fourth cell left empty, a fifth element ignored.
    TMXMapInfo* xml = readMap(layerElement("l", 2, 2, dataElement(Encoding::Xml, {1, 2, 3})) +
                              layerElement("m", 2, 2, dataElement(Encoding::Xml, {1, 2, 3, 4, 5})));
    EXPECT_EQ(tilesOf(xml->getLayers().at(0)), (std::vector<uint32_t>{1, 2, 3, 0}));
    EXPECT_EQ(tilesOf(xml->getLayers().at(1)), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_F(TMXMapInfoTest, DataThatFailsDoesNotSpoilTheNextLayer) {
    // One layer fails while inflating, the other in its base64 text, and both come before a good
    // one. The map itself must still be returned, with all three layers in place.
    const std::string body =
        layerElement("broken", 2, 1, compressedDataElement("zlib", base64("not a stream"))) +
        layerElement("lone", 2, 1, "<data encoding=\"base64\">A=</data>") +
        layerElement("next", 2, 1, dataElement(Encoding::Base64, {3, 4}));
    TMXMapInfo* info = readMap(body);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getLayers().at(0)->getTiles(), nullptr);
    EXPECT_EQ(info->getLayers().at(1)->getTiles(), nullptr);
    EXPECT_EQ(tilesOf(info->getLayers().at(2)), (std::vector<uint32_t>{3, 4}));
}

// A map of under a megabyte whose 1 x 1 layer inflates to 512 MiB: the layer is refused
// after at most its own 4 bytes, and the next layer reads as usual.
TEST_F(TMXMapInfoTest, ALayerBombInflatesNoFurtherThanTheLayer) {
    for (Encoding e : {Encoding::Zlib, Encoding::Gzip}) {
        SCOPED_TRACE(encodingName(e));
        // 15 asks zlib for its own header and 31, which is 15 + 16, for a gzip one. Zeros deflate
        // about a thousandfold, so 512 MiB shrink to roughly half a MiB, and base64 adds a third.
        const std::string bomb = base64(deflatedZeros(size_t(512) << 20, e == Encoding::Zlib ? 15 : 31));
        ASSERT_LT(bomb.size(), size_t(1) << 20);
        const std::string body =
            layerElement("bomb", 1, 1, compressedDataElement(encodingName(e), bomb)) +
            layerElement("next", 1, 1, dataElement(e, {9}));
        // Set up after the bomb is made, so that the cost of making it does not count against the
        // reader.
        const PeakMemory memory;
        LogCapture log;
        TMXMapInfo* info = readMap(body, 1, 1);
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->getLayers().size(), 2);
        EXPECT_EQ(info->getLayers().at(0)->getTiles(), nullptr);
        EXPECT_EQ(tilesOf(info->getLayers().at(1)), std::vector<uint32_t>({9}));
        // The limit named in the message is the 1 x 1 layer's size: one cell of 4 bytes.
        EXPECT_NE(LogCapture::all().find("layer \"bomb\" has data that do not inflate to at most 4 bytes"),
                  std::string::npos) << LogCapture::all();
        // An eighth of what the stream would inflate to, which leaves room for the document text
        // and still catches a reader that inflates first and checks afterwards.
        EXPECT_LT(memory.riseBytes(), 64 * PeakMemory::kMiB);
    }
}

TEST_F(TMXMapInfoTest, OversizedLayersGetNoTiles) {
    // Sizes are kept as text, so that a case can also be negative, fractional or no number.
    struct Case {
        const char* width;
        const char* height;
    };
    // 5000 x 5000 is 25,000,000 cells, more than the 16,777,216 accepted below. The next two aim
    // at arithmetic: 70000 x 70000 is 4,900,000,000, past 32 bits, and 4294967296 is 2 to the
    // 32nd, which would become 0 if cut to 32 bits.
    for (const Case& c : {Case{"5000", "5000"}, Case{"70000", "70000"}, Case{"4294967296", "2"}, Case{"-2", "3"},
                          Case{"2.5", "2"}, Case{"nan", "2"}}) {
        // XML tiles are written one at a time and the other two as a block, so each way of filling
        // a layer has to respect the refusal.
        for (Encoding e : {Encoding::Xml, Encoding::Base64, Encoding::Csv}) {
            const std::string layer = std::string("<layer name=\"big\" width=\"") + c.width + "\" height=\"" + c.height +
                                      "\">" + dataElement(e, {1, 2}) + "</layer>";
            TMXMapInfo* info = readMap(layer);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->getLayers().at(0)->getTiles(), nullptr) << c.width << " x " << c.height << " " << encodingName(e);
        }
    }
    // The ceiling itself is accepted.
    TMXMapInfo* info = readMap(layerElement("edge", 4096, 4096, dataElement(Encoding::Base64, {1})));
    ASSERT_NE(info->getLayers().at(0)->getTiles(), nullptr);
    // One GID was given for 4096 x 4096 cells; the last cell must exist and hold the padding 0.
    EXPECT_EQ(info->getLayers().at(0)->getTiles()[4096 * 4096 - 1], 0u);
}

TEST_F(TMXMapInfoTest, ElementsWithNothingToBelongToAreIgnored) {
    // Each element here lacks the parent it would write to: a tile or image without a tileset,
    // data without a layer, an object without a group, and a polygon in a group that has no object
    // yet.
    const std::string body =
        "<tile id=\"1\"/><image source=\"x.png\"/><data encoding=\"base64\">AQAAAA==</data><data><tile gid=\"1\"/></data>"
        "<object name=\"o\" x=\"1\"/><property name=\"p\" value=\"v\"/><polygon points=\"1,1\"/><polyline points=\"1,1\"/>"
        "<objectgroup name=\"g\"><polygon points=\"1,1\"/></objectgroup>" +
        layerElement("l", 1, 1, dataElement(Encoding::Xml, {2}));
    // The elements come before the map's own, so nothing is parented yet.
    TMXMapInfo* info = TMXMapInfo::createWithXML("<root>" + body + "</root>", "");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getTilesets().size(), 0);
    EXPECT_TRUE(info->getProperties().empty());
    EXPECT_TRUE(info->getTileProperties().empty());
    // A group and a layer need no <map> around them to be recorded. The group stays empty, as its
    // polygon had no object to join, and the layer after all the strays still reads its tile.
    ASSERT_EQ(info->getObjectGroups().size(), 1);
    EXPECT_TRUE(info->getObjectGroups().at(0)->getObjects().empty());
    ASSERT_EQ(info->getLayers().size(), 1);
    EXPECT_EQ(tilesOf(info->getLayers().at(0)), (std::vector<uint32_t>{2}));
}

TEST_F(TMXMapInfoTest, UnreadableInputFails) {
    // Empty text and a missing file give no record at all, unlike a document without a <map>,
    // which gives an empty one.
    EXPECT_EQ(TMXMapInfo::createWithXML("", ""), nullptr);
    EXPECT_EQ(TMXMapInfo::create(dir.file("missing.tmx")), nullptr);
}

// Well-formed XML without a <map> element leaves the record empty: neither kind of map is
// built from it, while a real map document still is.
TEST_F(TMXMapInfoTest, DocumentsWithoutAMapElementMakeNoMap) {
    // The third text does contain a <map/>, but also text after its root element, which XML does
    // not allow; it must make no map either.
    for (const char* text : {"<?xml version=\"1.0\"?><tileset name=\"t\"/>", "<layer/>", "<root><map/></root>x"}) {
        EXPECT_EQ(TMXTiledMap::createWithXML(text, ""), nullptr) << text;
        EXPECT_EQ(experimental::TMXTiledMap::createWithXML(text, ""), nullptr) << text;
    }
    // No tilesets and no layers: the <map> element alone is enough for both kinds of map to be
    // built.
    const std::string real = mapDocument("orthogonal", 3, 2, 32, 32, "");
    EXPECT_TRUE(TMXMapInfo::createWithXML(real, "")->hasMapElement());
    EXPECT_NE(TMXTiledMap::createWithXML(real, ""), nullptr);
    EXPECT_NE(experimental::TMXTiledMap::createWithXML(real, ""), nullptr);
}

}  // namespace
}  // namespace stage::test
