/*
 * Draws the physics world's debug shapes onto a 16 x 16 surface and checks single pixels for their
 * colours. Each test places bodies or joints, picks what to draw with the debug mask, calls
 * `frame` to step and render, and reads pixels back. The mask has to be set before the frame that
 * should show it. The last two tests follow the draw node, which is a child of the scene, through
 * switching off and through clearing the scene.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsDebugDraw.h"
#include "stage/physics/PhysicsJoint.h"
#include "stage/physics/PhysicsWorld.h"
#include "stage/scene/DrawNode.h"
#include "stage/scene/Scene.h"
#include "scene/DrawingTestSupport.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

// A weightless physics scene the size of the 16 x 16 surface, drawn after each step.
class PhysicsDebugDrawTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        scene = Scene::createWithPhysics();
        ASSERT_NE(scene, nullptr);
        world = scene->getPhysicsWorld();
        world->setGravity(Vec2::ZERO);
    }

    Node* place(PhysicsBody* body, const Vec2& at) {
        Node* node = Node::create();
        node->setPosition(at);
        node->setPhysicsBody(body);
        scene->addChild(node);
        return node;
    }

    // The update comes first because it steps the world and refreshes the debug drawing; `drawOn`
    // then renders the scene with the result.
    void frame() {
        scene->update(1.0f / 60);
        drawOn(scene);
    }

    Scene* scene = nullptr;
    PhysicsWorld* world = nullptr;
};

// Green and blue must be exactly zero, while red may lie anywhere between 30 and 200: visible, but
// clearly weaker than the outline.
bool isTranslucentRed(const Pixel& p) { return p[0] > 30 && p[0] < 200 && p[1] == 0 && p[2] == 0; }
bool isOpaqueRed(const Pixel& p) { return p[0] > 200 && p[1] < 40 && p[2] < 40; }

TEST_F(PhysicsDebugDrawTest, ShapesAreTranslucentRedWithOpaqueOutlines) {
    place(PhysicsBody::createCircle(6), Vec2(8, 8));
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_SHAPE);
    frame();
    EXPECT_TRUE(isTranslucentRed(readPixel(8, 8))) << int(readPixel(8, 8)[0]);
    // The circle's centre is at x = 8 and its radius is 6, so x = 14 falls on the outline.
    EXPECT_TRUE(isOpaqueRed(readPixel(14, 8))) << int(readPixel(14, 8)[0]);  // on the twelve-sided outline
    EXPECT_TRUE(PixelNear(readPixel(0, 15), Pixel{0, 0, 0, 0}));
    EXPECT_EQ(world->getDebugDrawMask(), PhysicsWorld::DEBUGDRAW_SHAPE);
}

TEST_F(PhysicsDebugDrawTest, EdgesAreOpaqueRedSegments) {
    // The segment runs 8 units to each side of its node at (8, 4), so it crosses the surface from
    // x = 0 to 16 at height 4. The pixel at (8, 12) is far above it.
    place(PhysicsBody::createEdgeSegment(Vec2(-8, 0), Vec2(8, 0), PHYSICSBODY_MATERIAL_DEFAULT, 2), Vec2(8, 4));
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_ALL);
    frame();
    EXPECT_TRUE(isOpaqueRed(readPixel(8, 4)));
    EXPECT_TRUE(PixelNear(readPixel(8, 12), Pixel{0, 0, 0, 0}));
}

TEST_F(PhysicsDebugDrawTest, JointsAreBlueLinesWithGreenDots) {
    PhysicsBody* a = PhysicsBody::create();
    PhysicsBody* b = PhysicsBody::create();
    place(a, Vec2(2, 8));
    place(b, Vec2(14, 8));
    // The anchors are the bodies' own centres, so the line runs from (2, 8) to (14, 8) with its
    // middle at (8, 8). The spring takes its rest length from the current distance, 12, so it does
    // not move the weightless bodies before they are drawn.
    world->addJoint(PhysicsJointSpring::construct(a, b, Vec2::ZERO, Vec2::ZERO, 1, 0));
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_JOINT);
    frame();
    EXPECT_TRUE(PixelNear(readPixel(8, 8), Pixel{0, 0, 255, 255}, 8));
    EXPECT_TRUE(PixelNear(readPixel(2, 8), Pixel{0, 255, 0, 255}, 8));
    EXPECT_TRUE(PixelNear(readPixel(14, 8), Pixel{0, 255, 0, 255}, 8));
    EXPECT_TRUE(PixelNear(readPixel(8, 14), Pixel{0, 0, 0, 0}));
}

// A fixed joint shows only its pivot's dots: its gear draws nothing.
TEST_F(PhysicsDebugDrawTest, FixedJointShowsItsPivotDots) {
    PhysicsBody* a = PhysicsBody::create();
    PhysicsBody* b = PhysicsBody::create();
    place(a, Vec2(2, 2));
    place(b, Vec2(14, 14));
    // Constructing the joint moves both nodes onto the pivot, so the dots of the two bodies fall
    // together on (8, 8) and no line is left between them.
    world->addJoint(PhysicsJointFixed::construct(a, b, Vec2(8, 8)));
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_JOINT);
    frame();
    EXPECT_TRUE(PixelNear(readPixel(8, 8), Pixel{0, 255, 0, 255}, 8));
    EXPECT_EQ(countNear(Pixel{0, 0, 255, 255}), 0);
}

TEST_F(PhysicsDebugDrawTest, DisabledBodiesAreNotDrawnAndTheLastDrawingStays) {
    PhysicsBody* shown = PhysicsBody::createCircle(3);
    PhysicsBody* hidden = PhysicsBody::createCircle(3);
    place(shown, Vec2(4, 8));
    place(hidden, Vec2(12, 8));
    hidden->setEnable(false);
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_SHAPE);
    frame();
    EXPECT_TRUE(isTranslucentRed(readPixel(4, 8)));
    EXPECT_TRUE(PixelNear(readPixel(12, 8), Pixel{0, 0, 0, 0}));
    world->removeAllBodies();
    frame();
    // With no bodies left the drawing is not refreshed, so the circle drawn last remains visible
    // although its body is gone.
    EXPECT_TRUE(isTranslucentRed(readPixel(4, 8)));
    // Switched off, the draw node leaves the scene.
    const ssize_t children = scene->getChildrenCount();
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_NONE);
    EXPECT_EQ(scene->getChildrenCount(), children - 1);
    frame();
    EXPECT_TRUE(PixelNear(readPixel(4, 8), Pixel{0, 0, 0, 0}));
}

// A scene cleared of its children takes the draw node with them; switching the drawing
// off afterwards must not touch the freed node.
TEST_F(PhysicsDebugDrawTest, ClearingTheSceneLeavesTheDrawingSafeToSwitchOff) {
    place(PhysicsBody::createCircle(6), Vec2(8, 8));
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_SHAPE);
    frame();
    // The scene is held only by the autorelease pool until now. Without this reference, clearing
    // the pool would free it along with its world.
    scene->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();  // the children live by the scene alone
    scene->removeAllChildren();
    frame();
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_NONE);
    frame();
    // Zero children also shows that the frames after the clearing have not left a new draw node
    // behind.
    EXPECT_EQ(scene->getChildrenCount(), 0);
    scene->release();
}

}  // namespace
}  // namespace stage::test
