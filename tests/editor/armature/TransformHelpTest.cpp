/*
 * Checks the conversions between a record's skews, scales and place and its matrix, in both the
 * affine and the 4 x 4 form, and the operations built on them. Cases set a record with setPose,
 * send it through TransformHelp and compare the six values with expectSameTransform, within a
 * tolerance because sines and arc tangents do not come back exact. The last case runs the
 * conversion on two threads to show that calls do not disturb each other.
 */
#include "stage/editor/armature/TransformHelp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace stage::test {
namespace {

using editor::BaseData;
using editor::TransformHelp;

// The decomposed transform of a record (records themselves are not copyable).
struct Pose {
    // Cases fill this by position, so the order is part of the contract: skews, in radians, then
    // scales, then place.
    float skewX, skewY, scaleX, scaleY, x, y;
};

// Writes the six transform values only, so draw order, turns and colour stay whatever the case
// gave them.
void setPose(BaseData& node, const Pose& p) {
    node.skewX = p.skewX;
    node.skewY = p.skewY;
    node.scaleX = p.scaleX;
    node.scaleY = p.scaleY;
    node.x = p.x;
    node.y = p.y;
}

void expectSameTransform(const BaseData& actual, const Pose& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.skewX, expected.skewX, tolerance);
    EXPECT_NEAR(actual.skewY, expected.skewY, tolerance);
    EXPECT_NEAR(actual.scaleX, expected.scaleX, tolerance);
    EXPECT_NEAR(actual.scaleY, expected.scaleY, tolerance);
}

TEST(TransformHelpTest, AnEqualAndOppositeSkewIsARotationByMinusTheSkew) {
    const Pose pose{0.5f, -0.5f, 2, 3, 4, 5};
    BaseData node;
    setPose(node, pose);
    AffineTransform m;
    TransformHelp::nodeToMatrix(node, m);
    // The record's scaleX multiplies the pair (a, b), turned by skewY, and scaleY the pair (c, d),
    // turned by skewX. With skews of 0.5 and -0.5 both axes turn by the same angle, which makes b
    // negative and c positive.
    const double s = std::sin(0.5), k = std::cos(0.5);
    EXPECT_FLOAT_EQ(m.a, float(2 * k));
    EXPECT_FLOAT_EQ(m.b, float(-2 * s));
    EXPECT_FLOAT_EQ(m.c, float(3 * s));
    EXPECT_FLOAT_EQ(m.d, float(3 * k));
    EXPECT_EQ(m.tx, 4.0f);
    EXPECT_EQ(m.ty, 5.0f);

    // Starts from zeros and not from identity, so the ones expected at positions 10 and 15 have to
    // be written by nodeToMatrix. The place goes to positions 12 and 13.
    Mat4 m4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    TransformHelp::nodeToMatrix(node, m4);
    const float expected[16] = {m.a, m.b, 0, 0, m.c, m.d, 0, 0, 0, 0, 1, 0, 4, 5, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m4.m[i], expected[i]) << i;

    BaseData back;
    // A matrix has no room for these two values, so matrixToNode must leave them as they are in
    // the record it fills.
    back.zOrder = 3;
    back.extraTurns = 1;
    TransformHelp::matrixToNode(m, back);
    expectSameTransform(back, pose);
    EXPECT_EQ(back.zOrder, 3);
    EXPECT_EQ(back.extraTurns, 1.0f);
    BaseData back4;
    TransformHelp::matrixToNode(m4, back4);
    expectSameTransform(back4, pose);
}

TEST(TransformHelpTest, MatricesRoundTripForPositiveScalesAndSkewsInsideAQuarterTurn) {
    // A matrix cannot tell a negative scale from a positive one with its skew turned by half a
    // circle, so the scales here are positive. The skews stay within a quarter turn, about 1.571;
    // 1.5 comes close to that limit.
    const Pose poses[] = {{0.3f, 0.7f, 1.5f, 0.5f, -3, 8},
                          {-1.2f, 0.4f, 2, 2, 0, 0},
                          {1.5f, -1.5f, 0.25f, 4, 100, -100},
                          {0, 0, 1, 1, 0, 0}};
    for (const Pose& pose : poses) {
        BaseData node;
        setPose(node, pose);
        AffineTransform m;
        TransformHelp::nodeToMatrix(node, m);
        BaseData back;
        TransformHelp::matrixToNode(m, back);
        expectSameTransform(back, pose, 1e-4f);
    }
}

TEST(TransformHelpTest, ANeutralParentLeavesTheNodeAsItIs) {
    const Pose pose{0.3f, 0.2f, 2, 0.5f, 7, -2};
    BaseData node;
    setPose(node, pose);
    // A default record is the neutral parent: no offset, no skew and scales of 1.
    TransformHelp::transformFromParent(node, BaseData());
    expectSameTransform(node, pose);
}

TEST(TransformHelpTest, TransformFromParentUndoesTheParentsMatrix) {
    // A node expressed through the parent's matrix comes back to the original.
    const Pose originalPose{0.1f, 0.2f, 1.5f, 0.5f, 3, 4};
    BaseData parent, original;
    setPose(parent, {0.4f, -0.4f, 2, 2, 10, 20});
    setPose(original, originalPose);
    AffineTransform own, parentMatrix;
    TransformHelp::nodeToMatrix(original, own);
    TransformHelp::nodeToMatrix(parent, parentMatrix);
    BaseData node;
    // The concatenation applies the node's own transform first and the parent's second. The node
    // now holds the combined pose, and transformFromParent has to take the parent's share out of
    // it in place.
    TransformHelp::matrixToNode(AffineTransformConcat(own, parentMatrix), node);
    TransformHelp::transformFromParent(node, parent);
    expectSameTransform(node, originalPose, 1e-4f);
}

TEST(TransformHelpTest, ConcatThenSubLeavesTheTargetAndTouchesOnlyTheTransform) {
    const Pose targetPose{0.1f, 0.2f, 1, 2, 3, 4};
    BaseData target, source;
    setPose(target, targetPose);
    setPose(source, {0.5f, 0.25f, 0.5f, 1, -1, 2});
    target.zOrder = 6;
    target.extraTurns = 2;
    target.hasColor = true;
    target.r = 9;
    // The values are added field by field, not multiplied as matrices: x becomes 3 - 1 = 2 and
    // scaleY 2 + 1 = 3. Scales are therefore summed as well, and nodeSub undoes this by plain
    // subtraction.
    TransformHelp::nodeConcat(target, source);
    EXPECT_FLOAT_EQ(target.x, 2.0f);
    EXPECT_FLOAT_EQ(target.scaleY, 3.0f);
    TransformHelp::nodeSub(target, source);
    expectSameTransform(target, targetPose);
    EXPECT_EQ(target.zOrder, 6);
    EXPECT_EQ(target.extraTurns, 2.0f);
    EXPECT_TRUE(target.hasColor);
    EXPECT_EQ(target.r, 9);
}

TEST(TransformHelpTest, ThreadsShareNoScratchValues) {
    // Two threads convert different nodes at once; each gets its own answer. The records
    // are made and freed here: only the conversions run on the threads.
    constexpr int kRounds = 2000;
    auto records = [] {
        std::vector<std::unique_ptr<BaseData>> made;
        for (int i = 0; i < kRounds; ++i) made.push_back(std::make_unique<BaseData>());
        return made;
    };
    // Shared by both threads, which only read it. Being neutral, it leaves each node with the skew
    // its own thread wrote, so a value from the other thread would stand out.
    const BaseData parent;
    auto work = [&parent](float skew, std::vector<std::unique_ptr<BaseData>>* nodes) {
        for (auto& node : *nodes) {
            setPose(*node, {skew, -skew, 2, 3, skew, 1});
            TransformHelp::transformFromParent(*node, parent);
        }
    };
    auto a = records(), b = records();
    std::thread first(work, 0.25f, &a);
    std::thread second(work, -0.75f, &b);
    // Both threads hold pointers to a and b, so they must finish before the vectors are read or go
    // out of scope.
    first.join();
    second.join();
    for (auto& node : a) ASSERT_NEAR(node->skewX, 0.25f, 1e-5f);
    for (auto& node : b) ASSERT_NEAR(node->skewX, -0.75f, 1e-5f);
}

}  // namespace
}  // namespace stage::test
