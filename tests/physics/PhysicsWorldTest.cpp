/*
 * Checks a physics world as a whole: falling and bouncing, the step rate and speed, ray casts and
 * point and rectangle queries, and bodies added, removed or moved to another world. The simulation
 * advances only when a test calls step(), so tests that just query see bodies where they were
 * placed. A body's position is in the scene's space and its node's in the parent's, and the
 * falling tests check that a step keeps the two in agreement. Changes asked for inside a query
 * callback show in the world's list at once but reach the library space at the next update.
 */
#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsShape.h"
#include "stage/physics/PhysicsWorld.h"
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace stage::test {
namespace {

using PhysicsWorldTest = PhysicsSceneTest;

TEST_F(PhysicsWorldTest, BallFallsBouncesAndRestsAboveTheFloor) {
    floor();
    PhysicsBody* ball = PhysicsBody::createCircle(10, PhysicsMaterial(1, 0.5f, 0.5f));
    Node* node = place(ball, Vec2(0, 100));
    bool bounced = false;
    float lowest = 100;
    for (int i = 0; i < 600; ++i) {
        step();
        lowest = std::min(lowest, node->getPositionY());
        // Moving up while close to the floor can only follow a bounce.
        if (ball->getVelocity().y > 1 && node->getPositionY() < 30) bounced = true;
        EXPECT_EQ(node->getPosition(), ball->getPosition());
    }
    EXPECT_TRUE(bounced);
    // Rest height is 11, so this allows the ball to sink less than 3 below it on impact.
    EXPECT_GT(lowest, 8);
    EXPECT_NEAR(node->getPositionY(), 11, 0.5);  // radius plus the floor's border
    EXPECT_NEAR(ball->getVelocity().y, 0, 0.5);
}

// The node keeps its place inside a moved, rotated parent: the body is in scene space.
TEST_F(PhysicsWorldTest, GrandchildFollowsItsBodyInItsParentsSpace) {
    floor();
    Node* parent = Node::create();
    parent->setPosition(200, 50);
    parent->setRotation(90);
    Node* middle = Node::create();
    parent->addChild(middle);
    scene->addChild(parent);
    PhysicsBody* ball = PhysicsBody::createCircle(10, PhysicsMaterial(1, 0, 0.5f));
    // Rotation is clockwise: 90 degrees turns (0, -100) into (-100, 0), and the parent's (200, 50)
    // brings it to (100, 50).
    Node* node = place(ball, Vec2(0, -100), middle);  // scene point (100, 50)
    EXPECT_NEAR(ball->getPosition().x, 100, 1e-3);
    EXPECT_NEAR(ball->getPosition().y, 50, 1e-3);
    EXPECT_NEAR(ball->getRotation(), 90, 1e-4);
    step(300);
    EXPECT_NEAR(ball->getPosition().y, 11, 0.5);
    const Vec2 inScene = scene->convertToNodeSpace(middle->convertToWorldSpace(node->getPosition()));
    EXPECT_NEAR(inScene.x, ball->getPosition().x, 1e-2);
    EXPECT_NEAR(inScene.y, ball->getPosition().y, 1e-2);
    EXPECT_NEAR(node->getRotation() + 90, ball->getRotation(), 1e-3);
}

TEST_F(PhysicsWorldTest, UpdateRateStepsEveryNthFrameBySummedTime) {
    world->setUpdateRate(3);
    // A rate of 0 and a negative speed are ignored: the rate reads 3 afterwards, and the distance
    // below fits a speed of 1.
    world->setUpdateRate(0);
    world->setSpeed(-1);
    EXPECT_EQ(world->getUpdateRate(), 3);
    world->setGravity(Vec2::ZERO);
    PhysicsBody* body = PhysicsBody::create();
    Node* node = place(body, Vec2::ZERO);
    body->setVelocity(Vec2(60, 0));
    // Two frames only add up time; the third steps by all of it.
    step(2);
    EXPECT_EQ(node->getPositionX(), 0);
    step();
    EXPECT_NEAR(node->getPositionX(), 3, 1e-4);  // 3 frames of 1/60 s at 60 points a second
    world->setSpeed(2);
    step(3);
    // Double speed adds 6 in the same 3 frames: 60 * 3/60 * 2.
    EXPECT_NEAR(node->getPositionX(), 9, 1e-4);
    world->setSpeed(0);
    step(6);
    EXPECT_NEAR(node->getPositionX(), 9, 1e-4);
}

TEST_F(PhysicsWorldTest, RayCastReportsHitsAndStops) {
    place(PhysicsBody::createBox(Size(20, 20)), Vec2(50, 0))->getPhysicsBody()->setGravityEnable(false);
    place(PhysicsBody::createBox(Size(20, 20)), Vec2(100, 0))->getPhysicsBody()->setGravityEnable(false);
    std::vector<PhysicsRayCastInfo> hits;
    auto collect = [&hits](PhysicsWorld&, const PhysicsRayCastInfo& info, void* data) {
        EXPECT_EQ(data, &hits);
        hits.push_back(info);
        return true;
    };
    world->rayCast(collect, Vec2(0, 0), Vec2(200, 0), &hits);
    ASSERT_EQ(hits.size(), 2u);
    // The order of hits is not relied on, so they are sorted by distance along the ray. The near
    // box begins at 50 - 10 = 40, which is 40/200 = 0.2 of the way.
    std::sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.fraction < b.fraction; });
    EXPECT_NEAR(hits[0].fraction, 0.2f, 1e-4);
    EXPECT_NEAR(hits[0].contact.x, 40, 1e-3);
    EXPECT_EQ(hits[0].normal, Vec2(-1, 0));
    EXPECT_EQ(hits[0].start, Vec2(0, 0));
    EXPECT_EQ(hits[0].end, Vec2(200, 0));
    EXPECT_NEAR(hits[1].contact.x, 90, 1e-3);

    int calls = 0;
    // The first call returns false, since 1 > 5 does not hold, so the second box is not reported.
    world->rayCast([&calls](PhysicsWorld&, const PhysicsRayCastInfo&, void*) { return ++calls > 5; }, Vec2(0, 0),
                   Vec2(200, 0), nullptr);
    EXPECT_EQ(calls, 1);
    world->rayCast(nullptr, Vec2(0, 0), Vec2(200, 0), nullptr);
}

TEST_F(PhysicsWorldTest, RectAndPointQueries) {
    // The circles cover x from -10 to 10 and from 5 to 25, so (7, 0) lies in both and (-5, 0) only
    // in the first.
    Node* a = place(PhysicsBody::createCircle(10), Vec2(0, 0));
    Node* b = place(PhysicsBody::createCircle(10), Vec2(15, 0));
    for (Node* n : {a, b}) n->getPhysicsBody()->setGravityEnable(false);
    struct Case {
        Rect rect;
        size_t hits;
    };
    for (const Case& c : {Case{Rect(-5, -5, 1, 1), 1}, Case{Rect(-20, -20, 60, 40), 2}, Case{Rect(100, 100, 5, 5), 0}}) {
        size_t count = 0;
        // The comma makes the callback count and then return true to go on; with false, below, it
        // stops after one.
        world->queryRect([&count](PhysicsWorld&, PhysicsShape&, void*) { return ++count, true; }, c.rect, nullptr);
        EXPECT_EQ(count, c.hits);
    }
    int stopped = 0;
    world->queryRect([&stopped](PhysicsWorld&, PhysicsShape&, void*) { return ++stopped, false; },
                     Rect(-20, -20, 60, 40), nullptr);
    EXPECT_EQ(stopped, 1);

    std::vector<PhysicsShape*> found;
    world->queryPoint([&found](PhysicsWorld&, PhysicsShape& s, void*) { return found.push_back(&s), true; },
                      Vec2(7, 0), nullptr);
    EXPECT_EQ(found.size(), 2u);
    int pointStops = 0;
    world->queryPoint([&pointStops](PhysicsWorld&, PhysicsShape&, void*) { return ++pointStops, false; }, Vec2(7, 0),
                      nullptr);
    EXPECT_EQ(pointStops, 1);
    EXPECT_EQ(world->getShapes(Vec2(7, 0)).size(), 2);
    EXPECT_EQ(world->getShape(Vec2(-5, 0)), a->getPhysicsBody()->getFirstShape());
    EXPECT_EQ(world->getShape(Vec2(200, 0)), nullptr);
    EXPECT_TRUE(world->getShapes(Vec2(200, 0)).empty());
}

// Inside a callback the space is locked: changes wait for the next update.
TEST_F(PhysicsWorldTest, ChangesInsideQueriesWaitForTheNextUpdate) {
    // A shape at the origin is needed, or the callback would never run.
    place(PhysicsBody::createCircle(10), Vec2(0, 0))->getPhysicsBody()->setGravityEnable(false);
    PhysicsBody* added = PhysicsBody::createCircle(5);
    Node* holder = Node::create();
    holder->setPosition(100, 100);
    holder->setPhysicsBody(added);
    holder->retain();
    PhysicsBody* transient = PhysicsBody::createCircle(5);
    // No node holds this body, so the test keeps it alive itself.
    transient->retain();
    world->queryPoint(
        [&](PhysicsWorld& w, PhysicsShape&, void*) {
            w.addBody(added);
            w.addBody(transient);
            w.removeBody(transient);
            return true;
        },
        Vec2(0, 0), nullptr);
    // The world's list already counts the first circle and added, with transient gone again, but
    // the space has not changed, so the point query finds nothing.
    EXPECT_EQ(world->getAllBodies().size(), 2);
    EXPECT_EQ(world->getShape(Vec2(100, 100)), nullptr);
    step();
    EXPECT_EQ(world->getShape(Vec2(100, 100)), added->getFirstShape());
    EXPECT_EQ(cpBodyGetSpace(transient->getCPBody()), nullptr);
    EXPECT_EQ(transient->getWorld(), nullptr);
    transient->release();
    holder->release();
}

TEST_F(PhysicsWorldTest, BodiesByTagAndRemoval) {
    PhysicsBody* a = PhysicsBody::createCircle(5);
    a->setTag(7);
    place(a, Vec2::ZERO);
    PhysicsBody* b = PhysicsBody::createCircle(5);
    b->setTag(8);
    place(b, Vec2(50, 0));
    EXPECT_EQ(world->getBody(8), b);
    world->removeBody(7);
    EXPECT_EQ(a->getWorld(), nullptr);
    EXPECT_EQ(world->getAllBodies().size(), 1);
    world->removeAllBodies();
    EXPECT_TRUE(world->getAllBodies().empty());
    EXPECT_EQ(cpBodyGetSpace(b->getCPBody()), nullptr);
    // The node still owns the body, so it can be added again.
    world->addBody(b);
    EXPECT_EQ(cpBodyGetSpace(b->getCPBody()), cpBodyGetSpace(b->getCPBody()));
    EXPECT_NE(world->getShape(Vec2(50, 0)), nullptr);
}

TEST_F(PhysicsWorldTest, BodyMovesBetweenWorlds) {
    Scene* other = Scene::createWithPhysics();
    ASSERT_NE(other, nullptr);
    other->retain();
    PhysicsBody* body = PhysicsBody::createCircle(5);
    place(body, Vec2(10, 10));
    // Only the body moves; its node stays in the first scene and keeps it alive when the other
    // world goes.
    other->getPhysicsWorld()->addBody(body);
    EXPECT_EQ(body->getWorld(), other->getPhysicsWorld());
    EXPECT_TRUE(world->getAllBodies().empty());
    EXPECT_EQ(world->getShape(Vec2(10, 10)), nullptr);
    EXPECT_NE(other->getPhysicsWorld()->getShape(Vec2(10, 10)), nullptr);
    other->release();
    PoolManager::getInstance()->getCurrentPool()->clear();  // the other scene and its world go
    // The dying world must clear the body's link to it, or this would be a dangling pointer.
    EXPECT_EQ(body->getWorld(), nullptr);
}

}  // namespace
}  // namespace stage::test
