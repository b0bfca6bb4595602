// The seed models of the 3D fuzz targets (fuzz/corpus/bundle_packed, bundle_json and
// obj_model), written under the test folder's tmp/fuzz-seeds on every run and checked to
// load; the committed corpus is a copy. The OBJ seeds name the target's own "m.mtl" with
// its materials "a" and "b".
#include "stage/3d/Bundle3D.h"
#include "stage/3d/ObjLoader.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "ModelWriter.h"

#include <gtest/gtest.h>

#include <utility>

namespace stage::test {
namespace {

// The fullest description the seeds use: a textured, skinned square of side 2 with "arm" at x = 1,
// three keys and a take of length 1.5. With the skin, material and animation all set, packedBundle
// and jsonBundle write every section they know.
ModelSpec seedModel() {
    ModelSpec spec = squareModel(2, true, true);
    addArmSkeleton(spec, 1, {moveKey(0, 1, 0, 0), moveKey(0.5f, 2, 1, 0), moveKey(1, 3, 0, 0)}, 1.5f);
    // Together with the next line this turns the middle key's rotation from (0, 0, 0, 1) into (0,
    // 0, 1, 0), half a turn about z. Both components must change, or the quaternion is no longer
    // of unit length.
    spec.animated[0].keys[1].rotation[2] = 1;
    spec.animated[0].keys[1].rotation[3] = 0;
    // "tail" hangs in the bone tree but is not a skin bone, so the seed also covers a node bone
    // without an inverse bind pose. It has to be added after addArmSkeleton, which assigns the
    // whole root anew.
    spec.root.children.push_back(ModelBone{"tail", translation(0, -1, 0), {}});
    spec.texture = "t.png";
    return spec;
}

std::vector<std::pair<std::string, std::string>> packedSeeds() {
    ModelSpec plain = squareModel(3, false, false);
    // The first two seeds differ only in the minor version byte. The plain one has positions and
    // indices alone, so its table lists a single section.
    return {{"skinned-v2.c3b", packedBundle(seedModel())},
            {"skinned-v1.c3b", packedBundle(seedModel(), nullptr, 1)},
            {"plain.c3b", packedBundle(plain)}};
}

std::vector<std::pair<std::string, std::string>> jsonSeeds() {
    std::string rotationOnly = jsonBundle(squareModel(2, true, false));
    // Drops the object's closing brace so that more sections can be appended; the added text ends
    // with its own. The model is built without a skeleton, so "skin" and "animation" do not occur
    // twice.
    rotationOnly.pop_back();
    // Written by hand because jsonBundle gives each key all three channels. Here the keys have
    // only a rotation, and bone "a" is both the skin bone and the root of the tree.
    rotationOnly += ", \"skin\": [{\"bones\": [{\"node\": \"a\", \"bindshape\": [1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]}]},"
                    " {\"id\": \"a\", \"tansform\": [1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]}],"
                    " \"animation\": [{\"length\": 2, \"bones\": [{\"boneId\": \"a\", \"keyframes\": ["
                    "{\"keytime\": 0, \"rotation\": [0, 0, 0, 1]}, {\"keytime\": 1, \"rotation\": [0, 0, 1, 0]}]}]}]}";
    return {{"skinned.c3t", jsonBundle(seedModel())}, {"rotation-only.c3t", rotationOnly}};
}

std::vector<std::pair<std::string, std::string>> objSeeds() {
    const std::string square = "v 0 0 0\nv 4 0 0\nv 4 4 0\nv 0 4 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n";
    // With four positions, four texture coordinates and one normal, -4/-4/-1 is the same corner as
    // 1/1/1, so the second group's face repeats the square's first three corners.
    return {{"groups-materials.obj", "mtllib m.mtl\n" + square +
                                         "g first\nusemtl a\nf 1/1/1 2/2/1 3/3/1 4/4/1\n"
                                         "g second other\nusemtl b\nf -4/-4/-1 -3/-3/-1 -2/-2/-1\n"
                                         "o thing\nusemtl none\nf 1/1/1 3/3/1 4/4/1\n"},
            {"corner-forms.obj", square + "s 1\nf 1 2 3\nf 1//1 2//1 3//1\nf 1/1 2/2 3/3\nf 1/1/1 2/2/1 3/3/1 4/4/1\n"},
            {"missing-library.obj", "mtllib nothing.mtl\n" + square + "f 1 2 3\n"}};
}

TEST(ModelFuzzSeedsTest, SeedModelsLoadAndAreWritten) {
    const std::string folder = std::string(testTmpDir()) + "/fuzz-seeds";
    TempDir dir;
    Bundle3D* bundle = Bundle3D::getInstance();
    for (const auto& [name, bytes] : packedSeeds()) {
        ASSERT_TRUE(writeFile(dir.file(name), bytes));
        MeshData mesh;
        // The short circuit keeps loadMeshData from running on a bundle that did not load. A
        // failed check does not stop the loop, so the seed is still written below.
        EXPECT_TRUE(bundle->load(dir.file(name)) && bundle->loadMeshData("", &mesh)) << name;
        EXPECT_TRUE(writeFile(folder + "/bundle_packed/" + name, bytes));
    }
    for (const auto& [name, text] : jsonSeeds()) {
        ASSERT_TRUE(writeFile(dir.file(name), text));
        Animation3DData animation;
        EXPECT_TRUE(bundle->load(dir.file(name)) && bundle->loadAnimationData("", &animation)) << name;
        EXPECT_TRUE(writeFile(folder + "/bundle_json/" + name, text));
    }
    // Must be there before the OBJ seeds load, as their mtllib line is looked up in this folder.
    ASSERT_TRUE(writeFile(dir.file("m.mtl"), "newmtl a\nmap_Kd t.png\nnewmtl b\nmap_Kd missing.png\n"));
    for (const auto& [name, text] : objSeeds()) {
        ASSERT_TRUE(writeFile(dir.file(name), text));
        ObjLoader::shapes_t shapes;
        // The returned text is left unchecked because missing-library.obj gives an error for its
        // library and yet loads its faces; the shapes decide.
        ObjLoader::LoadObj(shapes, dir.file(name).c_str(), (dir.path() + "/").c_str());
        EXPECT_FALSE(shapes.shapeList.empty()) << name;
        EXPECT_TRUE(writeFile(folder + "/obj_model/" + name, text));
    }
}

}  // namespace
}  // namespace stage::test
