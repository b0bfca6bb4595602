/*
 * Checks how a node and its physics body stay tied: joining and leaving a world along with the
 * scene, sharing position and rotation, and handing a body from one node to another. The fixture
 * gives each test that uses it a fresh scene and world. Only one test here calls step(), since the
 * other ties must hold as soon as a call returns. Bodies and nodes are kept alive by their owners
 * or by the autorelease pool, which is cleared only at the end of a test.
 */
#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsWorld.h"
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

using PhysicsNodeTest = PhysicsSceneTest;

TEST_F(PhysicsNodeTest, BodyJoinsInEitherOrder) {
    // Attached before the node enters the scene.
    PhysicsBody* first = PhysicsBody::createCircle(5);
    Node* early = Node::create();
    early->setPosition(30, 40);
    early->setPhysicsBody(first);
    EXPECT_EQ(first->getWorld(), nullptr);
    scene->addChild(early);
    EXPECT_EQ(first->getWorld(), world);

    // Attached after.
    Node* late = Node::create();
    scene->addChild(late);
    PhysicsBody* second = PhysicsBody::createCircle(5);
    late->setPhysicsBody(second);
    EXPECT_EQ(second->getWorld(), world);
    EXPECT_EQ(second->getNode(), late);

    // Into a node already in the scene.
    Node* parent = Node::create();
    scene->addChild(parent);
    PhysicsBody* third = PhysicsBody::createCircle(5);
    Node* child = Node::create();
    child->setPhysicsBody(third);
    parent->addChild(child);
    EXPECT_EQ(third->getWorld(), world);
}

// Attached elsewhere, the body takes the node's place in the scene when it joins.
TEST_F(PhysicsNodeTest, JoiningBodyTakesItsNodesScenePlace) {
    Node* parent = Node::create();
    parent->setPosition(100, 0);
    PhysicsBody* body = PhysicsBody::createCircle(5);
    Node* node = Node::create();
    node->setPosition(10, 20);
    node->setRotation(15);
    node->setPhysicsBody(body);
    parent->addChild(node);
    // Turning the parent outside a scene leaves the body alone; it still holds the node's own (10,
    // 20) until addChild brings the scene place in.
    parent->setRotation(30);
    EXPECT_EQ(body->getPosition(), Vec2(10, 20));
    scene->addChild(parent);
    const Vec2 expected = scene->convertToNodeSpace(parent->convertToWorldSpace(Vec2(10, 20)));
    EXPECT_NEAR(body->getPosition().x, expected.x, 1e-3);
    EXPECT_NEAR(body->getPosition().y, expected.y, 1e-3);
    // The node's 15 plus the parent's 30.
    EXPECT_NEAR(body->getRotation(), 45, 1e-3);
    // The step must write the body's scene place back as the node's place in its parent; 0.1
    // leaves room for one frame of falling.
    step();
    EXPECT_NEAR(node->getPositionX(), 10, 0.1);
    EXPECT_NEAR(node->getPositionY(), 20, 0.1);
}

// While a body is attached the anchor is forced to the middle and calls to change it have no
// effect; removing the body makes it settable again.
TEST_F(PhysicsNodeTest, AnchorStaysInTheMiddle) {
    Node* node = Node::create();
    node->setAnchorPoint(Vec2(0, 0));
    node->setPhysicsBody(PhysicsBody::createCircle(5));
    EXPECT_EQ(node->getAnchorPoint(), Vec2::ANCHOR_MIDDLE);
    node->setAnchorPoint(Vec2(1, 1));
    EXPECT_EQ(node->getAnchorPoint(), Vec2::ANCHOR_MIDDLE);
    node->setPhysicsBody(nullptr);
    node->setAnchorPoint(Vec2(1, 1));
    EXPECT_EQ(node->getAnchorPoint(), Vec2(1, 1));
}

TEST_F(PhysicsNodeTest, NodeMovesPushIntoTheBody) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    Node* node = place(body, Vec2(10, 10));
    // No step runs here: the setters must reach the body at once.
    node->setPosition(40, 50);
    EXPECT_EQ(body->getPosition(), Vec2(40, 50));
    node->setRotation(20);
    EXPECT_NEAR(body->getRotation(), 20, 1e-4);
}

TEST_F(PhysicsNodeTest, BodyMovesBetweenNodesAndWorlds) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    Node* first = place(body, Vec2(10, 10));
    Node* second = Node::create();
    second->setPosition(70, 70);
    // The second node is in no scene, so taking the body over also takes it out of the world.
    second->setPhysicsBody(body);
    EXPECT_EQ(first->getPhysicsBody(), nullptr);
    EXPECT_EQ(body->getNode(), second);
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_EQ(body->getPosition(), Vec2(70, 70));

    // A replacement body takes the old one's world.
    PhysicsBody* replaced = PhysicsBody::createCircle(5);
    Node* third = place(replaced, Vec2(0, 0));
    PhysicsBody* replacement = PhysicsBody::createCircle(6);
    third->setPhysicsBody(replacement);
    EXPECT_EQ(replaced->getWorld(), nullptr);
    EXPECT_EQ(replacement->getWorld(), world);
}

TEST_F(PhysicsNodeTest, RemovedChildLeavesTheWorld) {
    Node* parent = Node::create();
    scene->addChild(parent);
    PhysicsBody* body = PhysicsBody::createCircle(5);
    place(body, Vec2::ZERO, parent);
    parent->removeAllChildren();
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_TRUE(world->getAllBodies().empty());
}

TEST(PhysicsNodeSceneTest, SceneWithoutPhysicsHasNoWorld) {
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getPhysicsWorld(), nullptr);
    Node* node = Node::create();
    node->setPhysicsBody(PhysicsBody::createCircle(5));
    scene->addChild(node);
    EXPECT_EQ(node->getPhysicsBody()->getWorld(), nullptr);
    // No fixture here, so the test empties the pool itself.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
}  // namespace stage::test
