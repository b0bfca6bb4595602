// The seed maps of the TMX fuzz target (fuzz/corpus/tmx_map) and the tile map atlas seeds
// of the TGA target (fuzz/corpus/image_tga/tilemap-*), written under the test folder's
// tmp/fuzz-seeds on every run; the committed corpus is a copy. The TMX seeds name the
// fuzz target's own "set.tsx" and "sheet.png".
#include "stage/tilemaps/TMXMapInfo.h"
#include "TileMapTestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <utility>

namespace stage::test {
namespace {

// Cuts the document after its first line, so it relies on the declaration standing alone there. A
// text without a newline comes back whole: find gives npos, and npos + 1 wraps to 0.
std::string withoutDeclaration(const std::string& document) {
    return document.substr(document.find('\n') + 1);
}

// Pairs each file name with its document: five small maps that differ in encoding, one that
// exercises tilesets, properties and objects, and one of misplaced or unreadable elements. The
// names become file names under tmx_map, so they have to stay distinct.
std::vector<std::pair<std::string, std::string>> tmxSeeds() {
    // Nine GIDs fill a 3 x 3 layer. Zeros leave cells empty, and each of the three flip flags is
    // set on one tile, so every encoding carries the high bits too.
    const std::vector<uint32_t> gids = {1, 2, 0, TileFlipHorizontal | 2, TileFlipDiagonal | 1, TileFlipVertical | 2,
                                        2, 0, 1};
    const std::string sheet = tilesetElement("sheet.png", 1, 4, 4, 8, 8);
    std::vector<std::pair<std::string, std::string>> seeds;
    // Read in step with the encodings below, one entry for each. An encoding added to that loop
    // needs an entry here, or i runs past the end.
    const char* orientations[] = {"orthogonal", "isometric", "hexagonal", "orthogonal", "isometric"};
    int i = 0;
    for (Encoding e : {Encoding::Xml, Encoding::Base64, Encoding::Zlib, Encoding::Gzip, Encoding::Csv}) {
        seeds.emplace_back(std::string("encoding-") + encodingName(e) + ".tmx",
                           mapDocument(orientations[i++], 3, 3, 4, 4, sheet + layerElement("l", 3, 3, dataElement(e, gids))));
    }
    // Layer "a" draws on both tilesets: 1 and 2 fall to the external one, 11 and 12 to the sheet
    // that starts at 10. Its extra text closes the layer's opening tag itself and stops before the
    // last ">", which layerElement supplies. The polyline's second point has no y.
    seeds.emplace_back(
        "external-objects.tmx",
        mapDocument("orthogonal", 3, 3, 4, 4,
                    "<properties><property name=\"m\" value=\"1\"/></properties>"
                    "<tileset firstgid=\"1\" source=\"set.tsx\"/>" + tilesetElement("sheet.png", 10, 4, 4, 8, 8) +
                        layerElement("a", 3, 3, dataElement(Encoding::Zlib, {1, 2, 11, 12, 0, 0, 1, 1, 1}),
                                     " opacity=\"0.5\" x=\"1\" y=\"1\"><properties><property name=\"st_vertexz\" "
                                     "value=\"automatic\"/><property name=\"st_alpha_func\" value=\"0.5\"/></properties") +
                        layerElement("hidden", 3, 3, dataElement(Encoding::Base64, gids), " visible=\"0\"") +
                        "<objectgroup name=\"g\" x=\"1\" y=\"1\"><property name=\"team\" value=\"red\"/>"
                        "<object name=\"o\" type=\"t\" x=\"3\" y=\"4\" width=\"5\" height=\"6\" gid=\"2\">"
                        "<properties><property name=\"x\" value=\"9\"/></properties>"
                        "<polygon points=\"0,0 4,4 -2,3\"/><polyline points=\"1,1 2\"/></object></objectgroup>"));
    // Out-of-place elements first, then the map (without its declaration, which must open a
    // document).
    seeds.emplace_back("faults.tmx",
                       "<root><tile id=\"1\"/><property name=\"p\"/><object/><polygon points=\"1,1\"/>" +
                           withoutDeclaration(mapDocument("orthogonal", 2, 2, 4, 4,
                                       sheet + layerElement("short", 2, 2, dataElement(Encoding::Base64, {1})) +
                                           layerElement("bad", 2, 2, compressedDataElement("gzip", "AAAA")) +
                                           layerElement("zstd", 4, 2, compressedDataElement("zstd", kZstdFrameBase64)) +
                                           layerElement("huge", 70000, 70000, dataElement(Encoding::Csv, {1, 2})) +
                                           layerElement("self", 1, 1, "<data encoding=\"base64\">A=</data>"))) +
                           "</root>");
    return seeds;
}

// Reading has to give a record even for the faulty map, since single bad elements must not fail
// the document.
TEST(FuzzSeedsTest, SeedMapsReadAndAreWritten) {
    DirectorHarness harness;
    const std::string folder = std::string(stage::test::testTmpDir()) + "/fuzz-seeds";
    for (const auto& seed : tmxSeeds()) {
        // EXPECT rather than ASSERT, so that one seed that fails to read does not keep the others
        // from being written.
        EXPECT_NE(TMXMapInfo::createWithXML(seed.second, folder), nullptr) << seed.first;
        EXPECT_TRUE(writeFile(folder + "/tmx_map/" + seed.first, seed.second));
    }
    struct Tga {
        const char* name;
        int w, h, depth;
        // Holds w * h * depth / 8 bytes: 18 for the 3 x 2 image at 24 bits, 8 for the 2 x 1 at 32
        // and 4 for the 2 x 1 at 16.
        std::vector<uint8_t> pixels;
    };
    const Tga tgas[] = {
        {"tilemap-24.tga", 3, 2, 24, {0, 0, 0, 5, 6, 7, 0, 0, 0, 7, 8, 9, 0, 0, 0, 1, 2, 3}},
        {"tilemap-32.tga", 2, 1, 32, {1, 2, 3, 255, 0, 0, 0, 0}},
        {"tilemap-16.tga", 2, 1, 16, {1, 2, 3, 4}},
    };
    for (const Tga& t : tgas) EXPECT_TRUE(writeFile(folder + "/image_tga/" + t.name, tgaFile(t.w, t.h, t.depth, t.pixels)));
    // Releases the autoreleased map records while the harness, destroyed at the end of the scope,
    // still exists.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
}  // namespace stage::test
