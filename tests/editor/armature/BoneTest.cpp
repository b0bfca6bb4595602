/*
 * Checks how a bone combines its tween data, its description, its own node transform and its
 * parent's matrix into world values. The tests write to the tween data, link bones with
 * addChildBone and call update on the topmost one, which carries the change down to the children.
 * Whether the description is added depends on the data version, and a recalculation after a direct
 * write needs the dirty flag set by hand.
 */
#include "stage/editor/armature/Bone.h"

#include <gtest/gtest.h>

#include "stage/foundation/AutoreleasePool.h"

namespace stage::test {
namespace {

using editor::Bone;
using editor::BoneData;

class BoneTest : public ::testing::Test {
protected:
    // The bones and descriptions come from create and are held by the pool, so clearing it here
    // ends their lives with the test.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    static Bone* boneAt(const char* name, float x, float y) {
        Bone* bone = Bone::create(name);
        bone->getTweenData()->x = x;
        bone->getTweenData()->y = y;
        return bone;
    }
};

TEST_F(BoneTest, CreateNamesTheBoneAndStartsWithNoDisplayAndAnEmptyDescription) {
    EXPECT_EQ(Bone::create()->getName(), "");
    Bone* bone = Bone::create("arm");
    EXPECT_EQ(bone->getName(), "arm");
    EXPECT_EQ(bone->getTweenData()->displayIndex, -1);
    ASSERT_NE(bone->getBoneData(), nullptr);
    EXPECT_TRUE(bone->isTransformDirty());
    EXPECT_EQ(bone->getColliderDetector(), nullptr);
}

TEST_F(BoneTest, WorldPositionFollowsTwoParents) {
    Bone* root = boneAt("root", 10, 20);
    Bone* mid = boneAt("mid", 5, 0);
    Bone* tip = boneAt("tip", 0, 3);
    root->getTweenData()->scaleX = 2.0f;
    root->getTweenData()->scaleY = 2.0f;
    root->addChildBone(mid);
    mid->addChildBone(tip);
    // Updating root alone places the whole chain. With root at (10, 20) and scale 2, mid lands at
    // 10 + 2 * 5 = 20, and tip's y is 20 + 2 * 3 = 26.
    root->update(1.0f / 60);

    // Positions scale with the parents' matrices; the offsets add up.
    EXPECT_FLOAT_EQ(mid->getWorldInfo()->x, 20.0f);
    EXPECT_FLOAT_EQ(mid->getWorldInfo()->y, 20.0f);
    EXPECT_FLOAT_EQ(tip->getWorldInfo()->x, 20.0f);
    EXPECT_FLOAT_EQ(tip->getWorldInfo()->y, 26.0f);
    EXPECT_FLOAT_EQ(tip->getWorldInfo()->scaleX, 2.0f);  // the parent's world scale already holds the root's
    const Mat4 m = tip->getNodeToArmatureTransform();
    EXPECT_FLOAT_EQ(m.m[12], 20.0f);
    EXPECT_FLOAT_EQ(m.m[13], 26.0f);
    EXPECT_FALSE(tip->isTransformDirty());

    // A moved parent dirties its children on the next update.
    root->getTweenData()->x = 0;
    // Writing x through the tween data pointer does not mark the bone, so the flag must be set
    // before the update can pick it up.
    root->setTransformDirty(true);
    root->update(1.0f / 60);
    EXPECT_FLOAT_EQ(tip->getWorldInfo()->x, 10.0f);
}

TEST_F(BoneTest, NodeRotationIsAddedToTheSkewsAsItIsStored) {
    Bone* bone = Bone::create("b");
    bone->setRotation(30.0f);
    bone->setPosition(Vec2(1, 2));
    bone->setScale(3.0f, 4.0f);
    bone->update(0);
    // The skews stay in degrees, with opposite signs. The fresh tween data has position 0 and
    // scale 1, so the node's own values come through unchanged.
    EXPECT_FLOAT_EQ(bone->getWorldInfo()->skewX, 30.0f);
    EXPECT_FLOAT_EQ(bone->getWorldInfo()->skewY, -30.0f);
    EXPECT_FLOAT_EQ(bone->getWorldInfo()->x, 1.0f);
    EXPECT_FLOAT_EQ(bone->getWorldInfo()->y, 2.0f);
    EXPECT_FLOAT_EQ(bone->getWorldInfo()->scaleX, 3.0f);
    EXPECT_FLOAT_EQ(bone->getWorldInfo()->scaleY, 4.0f);
}

TEST_F(BoneTest, RelativeDataAddsTheDescriptionWithoutDriftingWhenOnlyTheParentMoves) {
    Bone* parent = Bone::create("parent");
    Bone* child = Bone::create("child");
    BoneData* rest = BoneData::create();
    rest->name = "child";
    rest->x = 7;
    rest->scaleX = 2;
    child->setBoneData(rest);
    child->setDataVersion(0.3f);
    child->getTweenData()->x = 1;
    parent->addChildBone(child);

    // Marking the parent alone makes the child recalculate in each round. If the description were
    // added into the tween data itself, x would go 8, 15, 22 instead of staying at 1 + 7 = 8.
    for (int frame = 0; frame < 5; ++frame) {
        parent->setTransformDirty(true);
        parent->update(1.0f / 60);
        EXPECT_FLOAT_EQ(child->getWorldInfo()->x, 8.0f) << "frame " << frame;
        EXPECT_FLOAT_EQ(child->getWorldInfo()->scaleX, 2.0f) << "frame " << frame;
    }
    // The tween data stays relative.
    EXPECT_FLOAT_EQ(child->getTweenData()->x, 1.0f);
    EXPECT_FLOAT_EQ(child->getTweenData()->scaleX, 1.0f);

    // Before 0.3 the keyframes are absolute.
    child->setDataVersion(0.2f);
    child->setTransformDirty(true);
    child->update(0);
    EXPECT_FLOAT_EQ(child->getWorldInfo()->x, 1.0f);
}

TEST_F(BoneTest, ChildBoneListChangesOnlyWhenItMeansSomething) {
    Bone* a = Bone::create("a");
    Bone* b = Bone::create("b");
    Bone* c = Bone::create("c");
    Bone* stranger = Bone::create("s");
    a->addChildBone(b);
    a->addChildBone(b);
    b->addChildBone(c);
    EXPECT_EQ(a->getChildrenCount(), 1);

    // A cycle is refused.
    c->addChildBone(a);
    // Accepting a under c would close the loop a, b, c, and an update passed down to the children
    // would never end.
    EXPECT_EQ(c->getChildrenCount(), 0);
    EXPECT_EQ(a->getParentBone(), nullptr);

    a->removeChildBone(stranger, true);
    EXPECT_EQ(a->getChildrenCount(), 1);

    // With true, b is detached from its parent and also lets go of its own child, which is why c
    // has no parent afterwards.
    b->removeFromParent(true);
    EXPECT_EQ(a->getChildrenCount(), 0);
    EXPECT_EQ(b->getParentBone(), nullptr);
    EXPECT_EQ(b->getChildrenCount(), 0);
    EXPECT_EQ(c->getParentBone(), nullptr);
}

TEST_F(BoneTest, BlendDirtyIsSetOnlyByAChange) {
    Bone* bone = Bone::create("b");
    // A new bone already holds this pair, so setting it again is no change.
    bone->setBlendFunc(BlendFunc{1, 771});
    EXPECT_FALSE(bone->isBlendDirty());
    bone->setBlendFunc(BlendFunc{770, 1});
    EXPECT_TRUE(bone->isBlendDirty());
    bone->setBlendDirty(false);
    EXPECT_FALSE(bone->isBlendDirty());
}

TEST_F(BoneTest, ZOrderAddsTheDescriptionForRelativeData) {
    Bone* bone = Bone::create("b");
    BoneData* rest = BoneData::create();
    rest->zOrder = 4;
    bone->setBoneData(rest);
    // setBoneData applies the description's order at once. The later updateZOrder takes the
    // tween's 2 alone for absolute data, and 2 + 4 = 6 once the version makes it relative.
    EXPECT_EQ(bone->getLocalZOrder(), 4);
    bone->getTweenData()->zOrder = 2;
    bone->updateZOrder();
    EXPECT_EQ(bone->getLocalZOrder(), 2);
    bone->setDataVersion(0.5f);
    bone->updateZOrder();
    EXPECT_EQ(bone->getLocalZOrder(), 6);
}

TEST_F(BoneTest, OwnColourStaysWhite) {
    Bone* bone = Bone::create("b");
    // The bone's own colour and opacity must not tint what it passes on: multiplied in, 10 and 100
    // would give about 3 instead of 100.
    bone->setColor(Color3B(10, 20, 30));
    bone->setOpacity(9);
    bone->updateDisplayedColor(Color3B(100, 100, 100));
    bone->updateDisplayedOpacity(200);
    EXPECT_EQ(bone->getDisplayedColor(), Color3B(100, 100, 100));
    EXPECT_EQ(bone->getDisplayedOpacity(), 200);
}

}  // namespace
}  // namespace stage::test
