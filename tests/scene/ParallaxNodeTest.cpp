/*
 * Checks where a ParallaxNode puts its children. A visit compares the node's absolute position,
 * summed from its own and its ancestors' positions, with a remembered one, and moves the children
 * only when the two differ enough. A child then lands at -absolute + absolute * ratio + offset.
 * The tests therefore set positions, call visit, and only then read the children.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/scene/ParallaxNode.h"
#include "stage/scene/PointObject.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace stage {
namespace {

class ParallaxNodeTest : public ::testing::Test {
protected:
    // Nodes made by the tests are left to the autorelease pool, so clearing it lets them go before
    // the next test.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    static void visit(Node* root) { root->visit(nullptr, Mat4::IDENTITY, 0); }
};

TEST_F(ParallaxNodeTest, ChildrenFollowTheAbsolutePositionByRatioAndOffset) {
    struct Case {
        const char* name;
        bool moveParent;  // move the node's parent instead of the node
    };
    for (const Case& c : {Case{"node moved", false}, Case{"ancestor moved", true}}) {
        SCOPED_TRACE(c.name);
        Node* root = Node::create();
        Node* parent = Node::create();
        root->addChild(parent);
        ParallaxNode* parallax = ParallaxNode::create();
        parent->addChild(parallax);
        Node* half = Node::create();
        Node* fixed = Node::create();
        Node* along = Node::create();
        half->setTag(4);
        parallax->addChild(half, 1, Vec2(0.5f, 1), Vec2(10, 20));
        parallax->addChild(fixed, 2, Vec2(0, 0), Vec2(0, 0));
        parallax->addChild(along, 3, Vec2(1, 1), Vec2(5, 5));
        EXPECT_EQ(half->getTag(), 4);
        EXPECT_EQ(half->getLocalZOrder(), 1);
        EXPECT_EQ(half->getPosition(), Vec2(10, 20));

        (c.moveParent ? static_cast<Node*>(parent) : parallax)->setPosition(Vec2(100, 0));
        EXPECT_EQ(half->getPosition(), Vec2(10, 20));  // placed at the next visit
        visit(root);
        // For half, x is -100 + 100 * 0.5 + 10 = -40 and y is 0 + 0 * 1 + 20 = 20. A ratio of 0
        // undoes the whole move, and a ratio of 1 leaves just the offset.
        EXPECT_EQ(half->getPosition(), Vec2(-40, 20));
        EXPECT_EQ(fixed->getPosition(), Vec2(-100, 0));
        EXPECT_EQ(along->getPosition(), Vec2(5, 5));

        // Only positions add up: the ancestors' scale does not count.
        root->setScale(3);
        root->setPosition(Vec2(0, 40));
        visit(root);
        EXPECT_EQ(parallax->absolutePosition(), Vec2(100, 40));
        // With y now 40, half gets -40 + 40 * 1 + 20 = 20 as before, while fixed, with ratio 0,
        // goes to -40.
        EXPECT_EQ(half->getPosition(), Vec2(-40, 20));
        EXPECT_EQ(fixed->getPosition(), Vec2(-100, -40));
    }
}

TEST_F(ParallaxNodeTest, OnlyChildrenWithARatioAreAddedAndRemovedOnesStayPut) {
    ParallaxNode* parallax = ParallaxNode::create();
    Node* plain = Node::create();
    // These overloads carry no ratio, so the node stays without a parent and can be offered again
    // in the next call.
    parallax->addChild(plain, 0, 5);
    parallax->addChild(plain);
    parallax->addChild(plain, 1);
    parallax->addChild(plain, 1, "name");
    EXPECT_EQ(plain->getParent(), nullptr);
    EXPECT_EQ(parallax->getChildrenCount(), 0);
    parallax->addChild(nullptr, 0, Vec2(1, 1), Vec2::ZERO);
    EXPECT_EQ(parallax->getParallaxArray()->count, 0);

    Node* a = Node::create();
    Node* b = Node::create();
    parallax->addChild(a, 0, Vec2(0, 0), Vec2::ZERO);
    parallax->addChild(b, 0, Vec2(0, 0), Vec2::ZERO);
    // Held because its position is read after the removal; the release at the end of the test
    // pairs with this.
    a->retain();
    parallax->removeChild(a, true);
    EXPECT_EQ(parallax->getParallaxArray()->count, 1);
    EXPECT_EQ(static_cast<PointObject*>(parallax->getParallaxArray()->items[0])->getChild(), b);
    parallax->setPosition(Vec2(30, 30));
    visit(parallax);
    EXPECT_EQ(a->getPosition(), Vec2::ZERO);
    EXPECT_EQ(b->getPosition(), Vec2(-30, -30));

    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(parallax->getParallaxArray()->count, 0);
    EXPECT_EQ(parallax->getChildrenCount(), 0);
    a->release();
}

TEST_F(ParallaxNodeTest, MovesBelowTheToleranceDoNotPlaceAgain) {
    ParallaxNode* parallax = ParallaxNode::create();
    Node* child = Node::create();
    parallax->addChild(child, 0, Vec2(0, 0), Vec2::ZERO);
    visit(parallax);
    EXPECT_EQ(child->getPosition(), Vec2::ZERO);
    child->setPosition(Vec2(7, 7));  // moved by hand
    // The children were last placed for x = 0, and this move is too small to count, so the
    // hand-set (7, 7) survives the visit. The later move to 1 gives -1 + 1 * 0 + 0 = -1.
    parallax->setPosition(Vec2(FLT_EPSILON / 2, 0));
    visit(parallax);
    EXPECT_EQ(child->getPosition(), Vec2(7, 7));
    parallax->setPosition(Vec2(1, 0));
    visit(parallax);
    EXPECT_EQ(child->getPosition(), Vec2(-1, 0));

    // At the starting value (-100, -100) the first visit places nothing.
    ParallaxNode* atStart = ParallaxNode::create();
    atStart->setPosition(Vec2(-100, -100));
    Node* late = Node::create();
    atStart->addChild(late, 0, Vec2(0, 0), Vec2::ZERO);
    late->setPosition(Vec2(1, 2));
    visit(atStart);
    // Placing would have given 100 - 100 * 0 + 0 = 100 on both axes, so (1, 2) shows the child was
    // left alone.
    EXPECT_EQ(late->getPosition(), Vec2(1, 2));
}

}  // namespace
}  // namespace stage
