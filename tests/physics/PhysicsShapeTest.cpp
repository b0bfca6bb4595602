/*
 * Checks the areas, masses, points and library settings of the shape kinds, the factories that
 * refuse bad points, and what happens to a shape when its node is scaled. Most tests need no
 * scene: they create a shape and read it back, sometimes from the library shapes held by
 * getInfo(). The scaling tests use the scene fixture, because a new scale reaches the shapes only
 * in the next step. Factories leave shapes and bodies to the autorelease pool, so the test that
 * clears the pool midway first takes references to its bodies.
 */
#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsShape.h"
#include "stage/physics/PhysicsShapeInfo.h"
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace stage::test {
namespace {

// The arguments are density, restitution and friction. With density 1 a shape's mass equals its
// area.
const PhysicsMaterial kDensityOne(1, 0, 0);

// getPoints() writes into the caller's array, which must have room for getPointsCount() points.
std::vector<Vec2> polygonPoints(const PhysicsShapePolygon& shape) {
    std::vector<Vec2> points(static_cast<size_t>(shape.getPointsCount()));
    shape.getPoints(points.data());
    return points;
}

TEST(PhysicsShapeTest, CircleAreaMassAndInfiniteDensity) {
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(10, PhysicsMaterial(2, 0, 0));
    ASSERT_NE(circle, nullptr);
    EXPECT_NEAR(circle->getArea(), M_PI * 100, 1e-3);
    EXPECT_NEAR(circle->getMass(), 2 * M_PI * 100, 1e-2);
    EXPECT_FLOAT_EQ(circle->getRadius(), 10);

    PhysicsShapeCircle* heavy = PhysicsShapeCircle::create(10, PhysicsMaterial(PHYSICS_INFINITY, 0, 0));
    ASSERT_NE(heavy, nullptr);
    // Infinite density must give the constant itself, not a large product, so exact equality is
    // checked.
    EXPECT_EQ(heavy->getMass(), PHYSICS_INFINITY);
    EXPECT_EQ(heavy->getMoment(), PHYSICS_INFINITY);
}

TEST(PhysicsShapeTest, BoxKeepsItsOrderSizeAndPositiveArea) {
    PhysicsShapeBox* box = PhysicsShapeBox::create(Size(40, 20), kDensityOne);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->getSize().equals(Size(40, 20)));
    EXPECT_EQ(box->getPointsCount(), 4);
    EXPECT_EQ(box->getCenter(), Vec2::ZERO);
    EXPECT_FLOAT_EQ(box->getArea(), 800);
    EXPECT_FLOAT_EQ(box->getMass(), 800);
    EXPECT_GT(box->getMoment(), 0);
    // The clockwise order it was made in, not the library's.
    EXPECT_EQ(polygonPoints(*box),
              (std::vector<Vec2>{Vec2(-20, -10), Vec2(-20, 10), Vec2(20, 10), Vec2(20, -10)}));

    PhysicsShapeBox* moved = PhysicsShapeBox::create(Size(40, 20), kDensityOne, Vec2(5, 5));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->getCenter(), Vec2(5, 5));
    EXPECT_EQ(moved->getOffset(), Vec2(5, 5));
    // The first corner (-20, -10) moved by the offset (5, 5).
    EXPECT_EQ(moved->getPoint(0), Vec2(-15, -5));
}

// Half of 10 by 10 is 50. A signed area formula changes sign with the winding, so both orders are
// tried. Two points enclose nothing and give null.
TEST(PhysicsShapeTest, PolygonAreaIsPositiveInEitherWinding) {
    const Vec2 clockwise[3] = {Vec2(0, 0), Vec2(0, 10), Vec2(10, 0)};
    const Vec2 counter[3] = {Vec2(0, 0), Vec2(10, 0), Vec2(0, 10)};
    EXPECT_FLOAT_EQ(PhysicsShapePolygon::calculateArea(clockwise, 3), 50);
    EXPECT_FLOAT_EQ(PhysicsShapePolygon::calculateArea(counter, 3), 50);
    EXPECT_GT(PhysicsShapePolygon::calculateMoment(1, clockwise, 3), 0);
    EXPECT_EQ(PhysicsShapePolygon::create(clockwise, 2), nullptr);
}

TEST(PhysicsShapeTest, EdgeKindsCountTheirPoints) {
    const Vec2 points[4] = {Vec2(0, 0), Vec2(0, 10), Vec2(10, 10), Vec2(10, 0)};
    PhysicsShapeEdgeChain* chain = PhysicsShapeEdgeChain::create(points, 4);
    ASSERT_NE(chain, nullptr);
    // An open chain of 4 points has 3 segments; the ring below adds the closing side and has 4.
    EXPECT_EQ(chain->getInfo()->getShapes().size(), 3u);
    EXPECT_EQ(chain->getPointsCount(), 4);
    std::vector<Vec2> chainPoints(4);
    chain->getPoints(chainPoints.data());
    EXPECT_EQ(chainPoints, std::vector<Vec2>(points, points + 4));

    PhysicsShapeEdgePolygon* ring = PhysicsShapeEdgePolygon::create(points, 4);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->getInfo()->getShapes().size(), 4u);
    EXPECT_EQ(ring->getPointsCount(), 4);
    EXPECT_EQ(ring->getCenter(), Vec2(5, 5));

    PhysicsShapeEdgeBox* box = PhysicsShapeEdgeBox::create(Size(20, 10), PHYSICSSHAPE_MATERIAL_DEFAULT, 1, Vec2(3, 4));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getPointsCount(), 4);
    EXPECT_EQ(box->getOffset(), Vec2(3, 4));
    EXPECT_EQ(box->getMass(), PHYSICS_INFINITY);
    // An edge shape stays infinitely heavy whatever density it is given.
    box->setDensity(3);
    EXPECT_EQ(box->getMass(), PHYSICS_INFINITY);
}

TEST(PhysicsShapeTest, TooFewPointsGiveNoShape) {
    const Vec2 one[1] = {Vec2(1, 1)};
    EXPECT_EQ(PhysicsShapeEdgeChain::create(one, 1), nullptr);
    EXPECT_EQ(PhysicsShapeEdgeChain::create(nullptr, 0), nullptr);
    // A valid pointer with no points, then a count without a pointer: either one alone must be
    // refused.
    EXPECT_EQ(PhysicsShapeEdgePolygon::create(one, 0), nullptr);
    EXPECT_EQ(PhysicsShapeEdgePolygon::create(nullptr, 3), nullptr);
    // A body factory then gives a body without shapes.
    PhysicsBody* body = PhysicsBody::createEdgeChain(one, 1);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->getShapes().empty());
    // One point is a ring of one zero-length side.
    PhysicsShapeEdgePolygon* dot = PhysicsShapeEdgePolygon::create(one, 1);
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->getCenter(), Vec2(1, 1));
}

// The library aborts on a negative or NaN friction or restitution: the shape keeps its own.
TEST(PhysicsShapeTest, NegativeOrNanFrictionAndRestitutionAreIgnored) {
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(3, PhysicsMaterial(1, 0.25f, 0.75f));
    ASSERT_NE(circle, nullptr);
    // NaN is neither below zero nor at least zero, so it needs a case besides -1. Both the single
    // setters and setMaterial() must keep the old values.
    for (float bad : {-1.0f, NAN}) {
        circle->setFriction(bad);
        circle->setRestitution(bad);
        circle->setMaterial(PhysicsMaterial(1, bad, bad));
    }
    EXPECT_FLOAT_EQ(circle->getFriction(), 0.75f);
    EXPECT_FLOAT_EQ(circle->getRestitution(), 0.25f);
    circle->setFriction(0);
    EXPECT_FLOAT_EQ(circle->getFriction(), 0);
}

TEST(PhysicsShapeTest, OnlyNegativeGroupsReachTheLibrary) {
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(5);
    ASSERT_NE(circle, nullptr);
    cpShape* libraryShape = circle->getInfo()->getShapes().front();
    // The shape remembers 2, while the library filter keeps the earlier -1. The library's group
    // type is unsigned, so the expected value is cast to it before comparing.
    circle->setGroup(-1);
    circle->setGroup(2);
    EXPECT_EQ(circle->getGroup(), 2);
    EXPECT_EQ(cpShapeGetFilter(libraryShape).group, static_cast<cpGroup>(static_cast<intptr_t>(-1)));
}

TEST(PhysicsShapeTest, RecenterAndCentre) {
    Vec2 points[4] = {Vec2(10, 10), Vec2(10, 20), Vec2(20, 20), Vec2(20, 10)};
    EXPECT_EQ(PhysicsShape::getPolyonCenter(points, 4), Vec2(15, 15));
    // The points move in place so that their centre lands on (1, 0): for the first, 10 - 15 + 1 =
    // -4 and 10 - 15 = -5.
    PhysicsShape::recenterPoints(points, 4, Vec2(1, 0));
    EXPECT_EQ(points[0], Vec2(-4, -5));
    EXPECT_EQ(points[2], Vec2(6, 5));
}

TEST(PhysicsShapeTest, ContainsPoint) {
    PhysicsShapeBox* box = PhysicsShapeBox::create(Size(10, 10));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->containsPoint(Vec2(4, -4)));
    EXPECT_FALSE(box->containsPoint(Vec2(6, 0)));
}

// A body moving its shape to another keeps it alive through the move.
TEST(PhysicsShapeTest, ShapeSurvivesMovingBetweenBodies) {
    PhysicsBody* first = PhysicsBody::create();
    PhysicsBody* second = PhysicsBody::create();
    // Without these references the bodies would go when the pool is cleared below.
    first->retain();
    second->retain();
    auto* shape = PhysicsShapeCircle::create(5, kDensityOne);
    first->addShape(shape);
    PoolManager::getInstance()->getCurrentPool()->clear();  // the body holds the only reference
    // If the first body let go before the second took hold, the shape would be deleted halfway.
    second->addShape(shape);
    EXPECT_EQ(shape->getBody(), second);
    EXPECT_TRUE(first->getShapes().empty());
    EXPECT_EQ(second->getFirstShape(), shape);
    EXPECT_EQ(cpShapeGetBody(shape->getInfo()->getShapes().front()), second->getCPBody());
    first->release();
    second->release();
}

using PhysicsShapeScaleTest = PhysicsSceneTest;

// Scales wait for the step; the body's mass stays.
TEST_F(PhysicsShapeScaleTest, CircleScalesAfterTheNextStep) {
    PhysicsBody* body = PhysicsBody::createCircle(10, kDensityOne);
    Node* node = place(body, Vec2(100, 100));
    body->setGravityEnable(false);
    const float mass = body->getMass();
    node->setScale(2);
    // The pointer stays good across the step: scaling changes this shape instead of replacing it.
    auto* circle = static_cast<PhysicsShapeCircle*>(body->getFirstShape());
    EXPECT_FLOAT_EQ(circle->getRadius(), 10);
    step();
    EXPECT_FLOAT_EQ(circle->getRadius(), 20);
    // Four times the area, but the mass is the one saved before scaling.
    EXPECT_FLOAT_EQ(body->getMass(), mass);
}

TEST_F(PhysicsShapeScaleTest, MirroredPolygonReversesItsOrder) {
    const Vec2 triangle[3] = {Vec2(0, 0), Vec2(0, 10), Vec2(10, 0)};
    PhysicsBody* body = PhysicsBody::createPolygon(triangle, 3, kDensityOne);
    Node* node = place(body, Vec2(100, 100));
    body->setGravityEnable(false);
    // Negating x gives (0, 0), (0, 10), (-10, 0), which winds the other way; reading the list
    // backwards restores the winding.
    node->setScaleX(-1);
    step();
    auto* polygon = static_cast<PhysicsShapePolygon*>(body->getFirstShape());
    EXPECT_EQ(polygonPoints(*polygon), (std::vector<Vec2>{Vec2(-10, 0), Vec2(0, 10), Vec2(0, 0)}));
}

// A scaled box still collides: the library rebuilds its planes itself.
TEST_F(PhysicsShapeScaleTest, ScaledBoxStillLandsOnTheFloor) {
    floor();
    PhysicsBody* body = PhysicsBody::createBox(Size(10, 10), PhysicsMaterial(1, 0, 0.5f));
    Node* node = place(body, Vec2(0, 50));
    node->setScale(3, 2);
    step(300);
    // Half of the scaled height (10) above the floor, not through it.
    EXPECT_NEAR(node->getPositionY(), 10, 1.5);
    // Mirroring a box at rest must not push it through the floor either.
    node->setScale(-3, 2);
    step(120);
    EXPECT_NEAR(node->getPositionY(), 10, 1.5);
}

}  // namespace
}  // namespace stage::test
