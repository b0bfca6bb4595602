/*
 * Exercises a scene as the root of a node tree: the size and placement it is created with, its
 * optional physics world, how nodes below it find it, and the order in which a running scene is
 * drawn. Most tests build a tree and query it without a frame. The last one enters the scene
 * through the harness, runs a frame and reads the shared life log that the logging nodes write to.
 */
#include "stage/physics/PhysicsWorld.h"
#include "stage/scene/Director.h"
#include "support/DirectorHarness.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

using LoggingNode = Logging<Node>;

using SceneTest = WindowedDirectorTest;

TEST_F(SceneTest, CreateTakesTheWindowAndItsCentre) {
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->getContentSize().equals(Size(480, 320)));
    EXPECT_EQ(scene->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(scene->getPhysicsWorld(), nullptr);

    // The position places the lower-left corner.
    scene->setPosition(Vec2(10, 20));
    // The scene's own origin, carried into parent space. With the anchor ignored it lands on (10,
    // 20); if the half-size anchor counted, a 480 x 320 scene would put it at (-230, -140).
    Vec3 corner(0, 0, 0);
    scene->getNodeToParentTransform().transformPoint(&corner);
    EXPECT_NEAR(corner.x, 10, 1e-4);
    EXPECT_NEAR(corner.y, 20, 1e-4);
}

TEST_F(SceneTest, CreateWithSizeAndPhysics) {
    Scene* sized = Scene::createWithSize(Size(100, 50));
    ASSERT_NE(sized, nullptr);
    EXPECT_TRUE(sized->getContentSize().equals(Size(100, 50)));
    EXPECT_EQ(sized->getReferenceCount(), 1u);
    // A physics scene owns a world; a plain one has none.
    Scene* physics = Scene::createWithPhysics();
    ASSERT_NE(physics, nullptr);
    EXPECT_NE(physics->getPhysicsWorld(), nullptr);
    EXPECT_EQ(&physics->getPhysicsWorld()->getScene(), physics);
    EXPECT_TRUE(physics->getContentSize().equals(Director::getInstance()->getWinSize()));
    EXPECT_EQ(sized->getPhysicsWorld(), nullptr);
}

TEST_F(SceneTest, SceneIsTheSceneOfItsSubtree) {
    Scene* scene = Scene::create();
    Node* child = Node::create();
    Node* grandChild = Node::create();
    scene->addChild(child, 1, 7);
    child->addChild(grandChild);
    EXPECT_EQ(scene->getScene(), scene);
    EXPECT_EQ(grandChild->getScene(), scene);
    EXPECT_EQ(scene->getChildByTag(7), child);

    Node* named = Node::create();
    scene->addChild(named, 2, std::string("named"));
    EXPECT_EQ(scene->getChildByName("named"), named);
    Node* plain = Node::create();
    scene->addChild(plain);
    // Counts direct children only: child, named and plain. The grandchild belongs to child.
    EXPECT_EQ(scene->getChildrenCount(), 3);
}

TEST_F(SceneTest, DescriptionNamesTheTag) {
    Scene* scene = Scene::create();
    scene->setTag(3);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = 3>");
}

TEST_F(SceneTest, RunningSceneIsVisitedWithItsChildren) {
    auto* scene = makeLogging<LoggingScene>("S");
    auto* back = makeLogging<LoggingNode>("back");
    auto* front = makeLogging<LoggingNode>("front");
    scene->addChild(front, 1);
    // Added after front but with a negative z, so it must draw before the scene itself; front,
    // with z 1, draws after it.
    scene->addChild(back, -1);
    DirectorHarness::runAndEnter(scene);
    EXPECT_TRUE(front->isRunning());

    DirectorHarness::frame();
    EXPECT_EQ(lifeLog(), (Log{"back:draw", "S:draw", "front:draw"}));
}

}  // namespace
}  // namespace stage::test
