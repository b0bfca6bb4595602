// Bones blend the states animations post, skins build their trees from skeleton data and
// give the palette the skinned program reads; bad trees and oversized skins fail safely.
#include "stage/3d/Bone3D.h"
#include "stage/3d/Bundle3DData.h"
#include "stage/3d/MeshSkin.h"
#include "stage/3d/MeshSkinDataCache.h"
#include "stage/foundation/AutoreleasePool.h"
#include "support/TempDir.h"
#include "ModelWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace stage::test {
namespace {

class SkeletonTest : public ::testing::Test {
protected:
    // Bones and skins made in a test belong to the autorelease pool. Clearing it here releases
    // them after each test, so their pointers must not be kept beyond it.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    TempDir dir;
};

// A skin made straight from data, retained by the test's pool.
class TestSkin : public MeshSkin {
public:
    // Builds a skin without a file or the cache, so a test can pass in trees that no writer here
    // would make. The caller gets no reference of its own; the pool's lasts until TearDown.
    static MeshSkin* from(const SkinData& data) {
        auto* skin = new TestSkin();
        skin->initFromSkinData(data);
        skin->autorelease();
        return skin;
    }
};

// root (node bone, at x = 1) -> arm (skin bone 0, rest at x = 2, bound at x = 3).
SkinData armData() {
    SkinData data;
    data.skinBoneList = {"arm"};
    // The bind position is the sum of both rest positions, 1 + 2 = 3, so the skin does not move at
    // rest.
    data.inverseBindPoses = {inverseOf(translation(3, 0, 0))};
    data.skinBonePoses = {translation(2, 0, 0)};
    data.nodeBoneList = {"root"};
    data.nodeBonePoses = {translation(1, 0, 0)};
    // Skin bones are numbered first and node bones after them, so "arm" is 0 and "root" is 1 here,
    // in rootIndex and in getBoneByIndex.
    data.childIndices[1] = {0};
    data.rootIndex = 1;
    return data;
}

float translationX(const Mat4& m) {
    // The translation is in elements 12 to 14 of the matrix.
    return m.m[12];
}

TEST_F(SkeletonTest, BlendStatesWeighOneAnotherAndOneStateSetsFully) {
    Bone3D* bone = Bone3D::create("b");
    float a[3] = {4, 0, 0}, b[3] = {0, 8, 0};
    // Only the addresses matter: each tells one poster of states from another, so the values are
    // not set.
    int first, second;
    bone->setAnimationValue(a, nullptr, nullptr, &first, 1);
    bone->setAnimationValue(b, nullptr, nullptr, &second, 3);
    // A later post of the same owner replaces its state.
    bone->setAnimationValue(b, nullptr, nullptr, &second, 3);
    EXPECT_EQ(bone->getBlendStateCount(), 2u);
    bone->updateLocalMat();
    // The weights 1 and 3 are divided by their sum: x = 4 * 1/4 = 1 and y = 8 * 3/4 = 6. Had the
    // repeated post been added as a third state, x would be 4/7.
    EXPECT_FLOAT_EQ(bone->getLocalMat().m[12], 1);
    EXPECT_FLOAT_EQ(bone->getLocalMat().m[13], 6);
    EXPECT_FLOAT_EQ(bone->getLocalMat().m[0], 1);  // scale stays 1
    // The update uses up the posted states, so an animation has to post again for its next step.
    EXPECT_EQ(bone->getBlendStateCount(), 0u);

    // A lone state counts in full whatever its weight: x becomes 4, not 0.8.
    bone->setAnimationValue(a, nullptr, nullptr, &first, 0.2f);
    bone->updateLocalMat();
    EXPECT_FLOAT_EQ(bone->getLocalMat().m[12], 4);
    // Without states the local matrix keeps its value.
    bone->updateLocalMat();
    EXPECT_FLOAT_EQ(bone->getLocalMat().m[12], 4);
}

TEST_F(SkeletonTest, NullChannelsKeepTheOwnersEarlierValues) {
    Bone3D* bone = Bone3D::create("b");
    float move[3] = {5, 0, 0}, grow[3] = {2, 2, 2}, half[4] = {0, 0, 1, 0};
    int owner;
    bone->setAnimationValue(move, nullptr, grow, &owner, 1);
    // The same owner posts a second time with only a rotation; the null channels leave its earlier
    // move and scale in place instead of resetting them.
    bone->setAnimationValue(nullptr, half, nullptr, &owner, 1);
    bone->updateLocalMat();
    const Mat4& m = bone->getLocalMat();
    EXPECT_FLOAT_EQ(m.m[12], 5);
    EXPECT_NEAR(m.m[0], -2, 1e-5);  // half a turn about z, scaled by 2
    EXPECT_NEAR(m.m[5], -2, 1e-5);
}

TEST_F(SkeletonTest, BlendedRotationsAreNormalised) {
    Bone3D* bone = Bone3D::create("b");
    const float s = std::sqrt(0.5f);
    // `quarter` is 90 degrees about z. The plain average with `none` is about (0, 0, 0.354,
    // 0.854), whose length is only 0.924, so without normalising the matrix would not be a pure
    // rotation.
    float none[4] = {0, 0, 0, 1}, quarter[4] = {0, 0, s, s};
    int first, second;
    bone->setAnimationValue(nullptr, none, nullptr, &first, 1);
    bone->setAnimationValue(nullptr, quarter, nullptr, &second, 1);
    bone->updateLocalMat();
    const Mat4& m = bone->getLocalMat();
    // Halfway: 45 degrees about z, columns of unit length.
    EXPECT_NEAR(std::hypot(m.m[0], m.m[1]), 1, 1e-5);
    EXPECT_NEAR(std::hypot(m.m[4], m.m[5]), 1, 1e-5);
    EXPECT_NEAR(m.m[0], s, 1e-5);
    EXPECT_NEAR(m.m[1], s, 1e-5);
}

TEST_F(SkeletonTest, TreeAndPaletteFollowTheBones) {
    MeshSkin* skin = TestSkin::from(armData());
    EXPECT_EQ(skin->getBoneCount(), 2);
    EXPECT_EQ(skin->getBoneByIndex(0)->getName(), "arm");
    EXPECT_EQ(skin->getBoneByIndex(1)->getName(), "root");
    EXPECT_EQ(skin->getBoneByIndex(2), nullptr);
    EXPECT_EQ(skin->getRootBone(), skin->getBoneByIndex(1));
    EXPECT_EQ(skin->getBoneByIndex(0)->getParentBone(), skin->getRootBone());
    // Three vectors for each skin bone, the rows of its matrix with the translation in w. "root"
    // is a node bone and takes no room.
    ASSERT_EQ(skin->getMatrixPaletteSize(), 3);
    // At rest: root 1 + arm 2 - bind 3 = no move.
    Vec4* palette = skin->getMatrixPalette();
    EXPECT_FLOAT_EQ(palette[0].x, 1);
    EXPECT_FLOAT_EQ(palette[0].w, 0);
    EXPECT_FLOAT_EQ(palette[1].y, 1);
    EXPECT_FLOAT_EQ(palette[2].z, 1);
    // The arm posted to x = 5: the vertices move by 1 + 5 - 3.
    float to[3] = {5, 0, 0};
    // The fixture's address serves as the owner of the state.
    skin->getBoneByIndex(0)->setAnimationValue(to, nullptr, nullptr, this, 1);
    palette = skin->getMatrixPalette();
    EXPECT_FLOAT_EQ(palette[0].w, 3);
    EXPECT_FLOAT_EQ(translationX(skin->getBoneByIndex(0)->getWorldMat()), 6);
    // The next palette without new states keeps the pose.
    EXPECT_FLOAT_EQ(skin->getMatrixPalette()[0].w, 3);
    // Resetting the root also brings the arm back to its rest pose, as it was the arm that had
    // moved.
    skin->getRootBone()->resetPose();
    EXPECT_FLOAT_EQ(skin->getMatrixPalette()[0].w, 0);
}

TEST_F(SkeletonTest, MissingRootsChildrenAndLoopsAreNotFollowed) {
    struct Case {
        const char* what;
        int rootIndex;
        std::map<int, std::vector<int>> children;
        bool hasRoot;
        // Whether bone 0 ends up with bone 1 as its parent. This does not depend on a valid root:
        // with rootIndex 7 the skin has no root bone, yet the arm is still linked.
        bool armUnderRoot;
    };
    const Case cases[] = {
        {"no hierarchy", -1, {}, false, false},
        {"root past the bones", 7, {{1, {0}}}, false, true},
        {"child past the bones", 1, {{1, {0, 9, -4}}}, true, true},
        {"parent past the bones", 1, {{5, {0}}, {1, {0}}}, true, true},
        {"loop", 1, {{0, {1}}, {1, {0}}}, true, false},
        {"self", 1, {{1, {1, 0}}}, true, true},
    };
    for (const Case& c : cases) {
        // Starts from the good data each time, so only the root and the links differ between
        // cases.
        SkinData data = armData();
        data.rootIndex = c.rootIndex;
        data.childIndices = c.children;
        MeshSkin* skin = TestSkin::from(data);
        EXPECT_EQ(skin->getRootBone() != nullptr, c.hasRoot) << c.what;
        EXPECT_EQ(skin->getBoneByIndex(0)->getParentBone() == skin->getBoneByIndex(1), c.armUnderRoot) << c.what;
        skin->getMatrixPalette();  // terminates
    }
}

TEST_F(SkeletonTest, SkinsComeThroughTheCacheWithBonesOfTheirOwn) {
    ModelSpec spec = squareModel(1, true, true);
    addArmSkeleton(spec, 2, {moveKey(0, 2, 0, 0)}, 1);
    const std::string path = dir.file("arm.c3b");
    ASSERT_TRUE(writeFile(path, packedBundle(spec)));
    MeshSkin* a = MeshSkin::create(path, "");
    // Overwrites the file so that the second create can succeed only from data the cache kept for
    // this path.
    ASSERT_TRUE(writeFile(path, "gone"));
    MeshSkin* b = MeshSkin::create(path, "");
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_NE(a->getBoneByIndex(0), b->getBoneByIndex(0));
    EXPECT_EQ(b->getBoneByIndex(1)->getName(), "root");
    // The key is the path, "#" and the empty id. A key already in the cache is refused, and the
    // next line shows that the stored skin, with its one bone, was not replaced by the empty one.
    EXPECT_FALSE(MeshSkinDataCache::getInstance()->addMeshSkinData(path + "#", SkinData()));
    EXPECT_EQ(MeshSkinDataCache::getInstance()->getMeshSkinData(path + "#")->skinBoneList.size(), 1u);

    // No skin section: no skin.
    const std::string plain = dir.file("plain.c3b");
    ASSERT_TRUE(writeFile(plain, packedBundle(squareModel(1, true, false))));
    EXPECT_EQ(MeshSkin::create(plain, ""), nullptr);

    // 61 skin bones exceed the skinned program.
    ModelSpec many = spec;
    // "arm" and these 60 make 61. The extra bones are in the skin list only and have no place in
    // the tree.
    for (int i = 0; i < 60; ++i) many.skinBones.push_back({"extra" + std::to_string(i), Mat4::IDENTITY});
    const std::string big = dir.file("many.c3t");
    ASSERT_TRUE(writeFile(big, jsonBundle(many)));
    EXPECT_EQ(MeshSkin::create(big, ""), nullptr);
    // One bone fewer is exactly the limit: 60 bones of three vectors each give the 180 checked
    // below.
    many.skinBones.pop_back();
    const std::string sixty = dir.file("sixty.c3t");
    ASSERT_TRUE(writeFile(sixty, jsonBundle(many)));
    MeshSkin* full = MeshSkin::create(sixty, "");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->getMatrixPaletteSize(), 180);
}

}  // namespace
}  // namespace stage::test
