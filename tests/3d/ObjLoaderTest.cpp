// OBJ models through the library reader: fans in corner order, one output vertex per
// distinct corner across groups, materials by name, and bad files failing cleanly.
#include "stage/3d/ObjLoader.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TextCount.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

using ObjLoader::shapes_t;

class ObjLoaderTest : public ::testing::Test {
protected:
    // Writes the text into the test's own folder and loads it from there, so an mtllib line finds
    // what the test put beside it. Returns the loader's error text, which is empty on success. The
    // folder needs its trailing slash, because the library's name is joined straight onto it.
    std::string load(const std::string& obj, shapes_t* shapes, const std::string& name = "m.obj") {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeFile(path, obj));
        const std::string folder = dir.path() + "/";
        return ObjLoader::LoadObj(*shapes, path.c_str(), folder.c_str());
    }
    // The positions' x of the output vertices a shape's indices name.
    static std::vector<float> xs(const shapes_t& shapes, size_t shape) {
        std::vector<float> out;
        // Positions take three floats per vertex, so index 2 reads element 6.
        for (unsigned short i : shapes.shapeList[shape].indices) out.push_back(shapes.positionList[i * 3u]);
        return out;
    }
    TempDir dir;
};

// Each vertex's x equals its 1-based number in the file, so the x values that xs returns tell
// which vertices a face used.
const char* const kFourPositions = "v 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\n";

TEST_F(ObjLoaderTest, FacesBecomeFansAndNegativeIndicesCountBack) {
    shapes_t shapes;
    ASSERT_EQ(load(std::string(kFourPositions) + "f 1 2 3 4\nf -1 -2 -3\n", &shapes), "");
    ASSERT_EQ(shapes.shapeList.size(), 1u);
    // The quad 1 2 3 4 fans out from its first corner into 1 2 3 and 1 3 4. With four positions,
    // -1 -2 -3 are the vertices 4, 3 and 2.
    EXPECT_EQ(xs(shapes, 0), (std::vector<float>{1, 2, 3, 1, 3, 4, 4, 3, 2}));
    // Four distinct corners, four output vertices.
    EXPECT_EQ(shapes.positionList.size(), 12u);
}

TEST_F(ObjLoaderTest, CornerFormsAndSharedVerticesAcrossGroups) {
    shapes_t shapes;
    const std::string obj = std::string(kFourPositions) +
                            "vt 0.5 0.25\nvt 0.75 1\nvn 0 0 1\nvn 0 1 0\n"
                            "g first\nf 1//2 2//2 3//1\n"
                            "g second\nf 1//2 2//2 4//1\n";
    ASSERT_EQ(load(obj, &shapes), "");
    ASSERT_EQ(shapes.shapeList.size(), 2u);
    EXPECT_EQ(shapes.shapeList[0].name, "first");
    EXPECT_EQ(shapes.shapeList[1].name, "second");
    EXPECT_EQ(shapes.shapeList[0].indices, (std::vector<unsigned short>{0, 1, 2}));
    // The corners 1//2 and 2//2 were already given out as vertices 0 and 1 in the first group, so
    // they are reused; only 4//1 is new and becomes vertex 3. The indices of all shapes point into
    // the same shared lists.
    EXPECT_EQ(shapes.shapeList[1].indices, (std::vector<unsigned short>{0, 1, 3}));
    // One normal per output vertex: the first two corners name normal 2, the others normal 1.
    EXPECT_EQ(shapes.normalList, (std::vector<float>{0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1}));
    // The file defines texture coordinates, but no corner uses one, so none are put out.
    EXPECT_TRUE(shapes.texcoordList.empty());

    // Loads into the same shapes object again; the exact lists below hold only if the earlier
    // contents are dropped.
    ASSERT_EQ(load(std::string(kFourPositions) + "vt 0.5 0.25\nvt 0.75 1\nvn 0 0 1\nf 1/2 2/1/1 3/2\n", &shapes, "t.obj"),
              "");
    EXPECT_EQ(shapes.texcoordList, (std::vector<float>{0.75f, 1, 0.5f, 0.25f, 0.75f, 1}));
    // Only the middle corner names a normal, so there are three floats for three vertices. With
    // mixed corner forms the normals therefore do not line up with the positions by index.
    EXPECT_EQ(shapes.normalList, (std::vector<float>{0, 0, 1}));
}

TEST_F(ObjLoaderTest, GroupAndObjectNamesTakeTheFirstWord) {
    shapes_t shapes;
    // Blanks after "g" give the empty name; of several names only the first counts, as
    // for an object name.
    ASSERT_EQ(load(std::string(kFourPositions) +
                       "g   \nf 1 2 3\ng front cube\nf 1 2 4\no thing\nf 2 3 4\n"
                       "g\tleft  right\r\nf 1 3 4\no  two words \nf 1 2 3\n",
                   &shapes),
              "");
    // Each "g" or "o" line closes the shape before it, so five names with a face each give five
    // shapes.
    ASSERT_EQ(shapes.shapeList.size(), 5u);
    EXPECT_EQ(shapes.shapeList[0].name, "");
    EXPECT_EQ(shapes.shapeList[1].name, "front");
    EXPECT_EQ(shapes.shapeList[2].name, "thing");
    EXPECT_EQ(shapes.shapeList[3].name, "left");
    EXPECT_EQ(shapes.shapeList[4].name, "two");
}

TEST_F(ObjLoaderTest, MaterialsByNameWithFirstDefinitionAndDefaults) {
    // "red" is defined twice with different values to show which one counts. Its first map_Kd line
    // ends in a carriage return, which must not become part of the file name.
    ASSERT_TRUE(writeFile(dir.file("m.mtl"),
                          "newmtl red\nKd 1 0 0\nmap_Kd red.png\r\nNs 20\nd 0.5\nillum 2\nfoo bar baz\n"
                          "newmtl red\nKd 0 1 0\nmap_Kd green.png\n"
                          "newmtl blue\nmap_Kd blue.png\nmap_Ns normals.png\n"));
    shapes_t shapes;
    const std::string obj = std::string("mtllib m.mtl\n") + kFourPositions +
                            "g plain\nf 1 2 3\n"
                            "g red\nusemtl red\nf 1 2 3\n"
                            "g blue\nusemtl blue\nf 1 2 3\n"
                            "g unknown\nusemtl nothing\nf 1 2 3\n";
    ASSERT_EQ(load(obj, &shapes), "");
    ASSERT_EQ(shapes.shapeList.size(), 4u);
    const auto& plain = shapes.shapeList[0].material;
    // Faces before any usemtl line get the default material: no texture and dissolve 1.
    EXPECT_EQ(plain.diffuseTexture, "");
    EXPECT_FLOAT_EQ(plain.dissolve, 1);
    const auto& red = shapes.shapeList[1].material;
    EXPECT_EQ(red.name, "red");
    EXPECT_EQ(red.diffuseTexture, "red.png");
    EXPECT_FLOAT_EQ(red.diffuseColor[0], 1);
    EXPECT_FLOAT_EQ(red.shininess, 20);
    EXPECT_FLOAT_EQ(red.dissolve, 0.5f);
    EXPECT_EQ(red.illuminationModel, 2);
    // A keyword the reader does not know is kept as text, with the first word as the key and the
    // rest as the value.
    EXPECT_EQ(red.extraParameters.at("foo"), "bar baz");
    EXPECT_EQ(shapes.shapeList[2].material.normalTexture, "normals.png");
    // An unknown name resets the material to the default; the "blue" of the group before it does
    // not carry over.
    EXPECT_EQ(shapes.shapeList[3].material.name, "");
    EXPECT_EQ(shapes.shapeList[3].material.diffuseTexture, "");

    std::map<std::string, ObjLoader::material_t> materials;
    EXPECT_EQ(ObjLoader::LoadMtl(materials, "m.mtl", (dir.path() + "/").c_str()), "");
    // Two entries for three definitions: the second "red" neither adds an entry nor changes the
    // first.
    EXPECT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials.at("red").diffuseTexture, "red.png");
}

TEST_F(ObjLoaderTest, MissingLibraryGivesItsErrorTextAndFacesStillLoad) {
    shapes_t shapes;
    // A non-empty text does not mean that nothing was loaded, so a caller has to look at the
    // shapes as well.
    const std::string error = load(std::string("mtllib none.mtl\n") + kFourPositions + "f 1 2 3\n", &shapes);
    EXPECT_EQ(error, "Cannot open file [" + dir.path() + "/none.mtl]\n");
    ASSERT_EQ(shapes.shapeList.size(), 1u);
    // Starts with an entry so that the check below shows the map being cleared even when the
    // library cannot be opened.
    std::map<std::string, ObjLoader::material_t> materials{{"x", {}}};
    EXPECT_EQ(ObjLoader::LoadMtl(materials, "none.mtl", "/no/such/"), "Cannot open file [/no/such/none.mtl]\n");
    EXPECT_TRUE(materials.empty());
}

TEST_F(ObjLoaderTest, BadCornersDropTheirFaceAndHugeModelsGiveNoShapes) {
    shapes_t shapes;
    // With four positions, 9 is past the end and -7 reaches before the start; 2/5 names a texture
    // coordinate the file does not have, and the last face has only two corners. Just 1 2 3 is
    // left, and none of the others puts anything into the error text.
    ASSERT_EQ(load(std::string(kFourPositions) + "f 1 2 9\nf 1 2 -7\nf 1 2/5 3\nf 1 2 3\nf 1 2\n", &shapes), "");
    ASSERT_EQ(shapes.shapeList.size(), 1u);
    EXPECT_EQ(xs(shapes, 0), (std::vector<float>{1, 2, 3}));

    // 65,537 distinct corners do not fit 16-bit indices.
    std::string big;
    for (int i = 0; i < 65537 + 2; ++i) big += "v " + std::to_string(i) + " 0 0\n";
    // Steps by three so that no position is shared: 21,846 faces use 65,538 different corners,
    // while 16-bit indices can tell only 65,536 apart.
    for (int i = 1; i + 2 <= 65537 + 2; i += 3)
        big += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    EXPECT_NE(load(big, &shapes, "big.obj"), "");
    // The shapes object still held the triangle from the load above, so a failed load must clear
    // it as well.
    EXPECT_TRUE(shapes.shapeList.empty());
    EXPECT_TRUE(shapes.positionList.empty());

    // A missing file is no shapes and no error.
    EXPECT_EQ(ObjLoader::LoadObj(shapes, (dir.path() + "/absent.obj").c_str()), "");
    EXPECT_TRUE(shapes.shapeList.empty());
}

TEST_F(ObjLoaderTest, IndicesPastTheIntRangeDropTheirFaceAndAreLogged) {
    // Eight vertices with x from 1 to 8, plus one texture coordinate and one normal, so that a
    // wrapped number would land on something that exists: 4294967297 is 2^32 + 1 and would read as
    // 1.
    std::string eight;
    for (int i = 1; i <= 8; ++i) eight += "v " + std::to_string(i) + " 0 0\n";
    eight += "vt 0 0\nvn 0 0 1\n";
    // Each would fold back onto a vertex (or index 0, failing the file) if read as a
    // 32-bit number.
    const char* const faces[] = {
        "f 1 2 4294967297 4",         "f 1 2 -4294967295 4",        "f 1 2 -4294967297 4",
        "f 1 2 99999999999999999999 4", "f 1 2 -99999999999999999999 4", "f 1 2 2147483648 4",
        "f 1 2 -2147483649 4",        "f 1 2/4294967297 3",         "f 1//4294967297 2 3",
        "f 1 2 00000000004294967299",  "f 1 2 +4294967297 4",
    };
    for (const char* face : faces) {
        shapes_t shapes;
        LogCapture log;
        // The good face after the bad one shows that only the bad face is lost and that reading
        // goes on. Shapes and log are new for each case, so the single message counted below
        // belongs to this face.
        ASSERT_EQ(load(eight + face + "\nf 5 6 7\n", &shapes, "wide.obj"), "") << face;
        ASSERT_EQ(shapes.shapeList.size(), 1u) << face;
        EXPECT_EQ(xs(shapes, 0), (std::vector<float>{5, 6, 7})) << face;
        EXPECT_EQ(countOf(log.all(), "names a missing vertex and is dropped"), 1u) << face;
    }
    // Numbers at the edge of the range are read as they are.
    shapes_t shapes;
    ASSERT_EQ(load(eight + "f 1 2 0000000003 -0000000001\n", &shapes, "edge.obj"), "");
    ASSERT_EQ(shapes.shapeList.size(), 1u);
    // Leading zeros do not change the value: the third corner is vertex 3 and -1 is the last of
    // eight. The fan is 1 2 3 and 1 3 8.
    EXPECT_EQ(xs(shapes, 0), (std::vector<float>{1, 2, 3, 1, 3, 8}));
}

TEST_F(ObjLoaderTest, TheLibrarysReadingsHold) {
    // "Tr" is transparency (1 - dissolve), unless "d" came first; texture options are
    // read and the name is what follows them.
    ASSERT_TRUE(writeFile(dir.file("lib.mtl"), "newmtl t\nTr 0.25\nmap_Kd -s 2 2 1 -clamp on tex.png\n"
                                               "newmtl d\nd 0.5\nTr 0.25\n"));
    std::map<std::string, ObjLoader::material_t> materials;
    ASSERT_EQ(ObjLoader::LoadMtl(materials, "lib.mtl", (dir.path() + "/").c_str()), "");
    // Tr 0.25 gives 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(materials.at("t").dissolve, 0.75f);
    // "-s" takes the three numbers after it and "-clamp" one word, which leaves tex.png as the
    // name.
    EXPECT_EQ(materials.at("t").diffuseTexture, "tex.png");
    // The earlier "d 0.5" stands; had the later Tr counted, this would be 0.75.
    EXPECT_FLOAT_EQ(materials.at("d").dissolve, 0.5f);

    shapes_t shapes;
    // An index 0 fails the whole file.
    EXPECT_NE(load(std::string(kFourPositions) + "f 1 2 3\nf 0 1 2\n", &shapes, "zero.obj"), "");
    // Even the good face ahead of the bad one is gone. An index past the end drops just its own
    // face, but 0 is an error for the file.
    EXPECT_TRUE(shapes.shapeList.empty());
    // A group whose faces all have fewer than three corners makes no shape.
    ASSERT_EQ(load(std::string(kFourPositions) + "g thin\nf 1 2\ng full\nf 1 2 3\n", &shapes, "thin.obj"), "");
    ASSERT_EQ(shapes.shapeList.size(), 1u);
    EXPECT_EQ(shapes.shapeList[0].name, "full");
}

// Only carriage returns and newlines at the end go, in any mix; blanks and tabs stay at both ends,
// so " a b \n\r\n" becomes " a b ".
TEST(ObjTrimTest, DropsOnlyTrailingLineEnds) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"\r\n", ""}, {"a.png\r", "a.png"}, {" a b \n\r\n", " a b "}, {"\ta", "\ta"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(ObjLoader::trim(in), out) << in;
}

}  // namespace
}  // namespace stage::test
