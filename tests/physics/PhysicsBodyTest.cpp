/*
 * These tests drive a physics body through its public calls and compare what it reports with the
 * Chipmunk body beneath it, so both sides have to agree after a change. The first group works on
 * loose bodies and checks mass, moment, offsets, point conversion and masks without stepping. The
 * second group places a body on a node in a world, advances the simulation in fixed steps and
 * reads the result back from the node or the body. Settings are made before stepping, because
 * forces, limits and damping show their effect only once a step has run.
 */
#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsShape.h"
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace stage::test {
namespace {

// With density 1 a shape's mass equals its area, so expected masses can be worked out directly: pi
// * 100 for a circle of radius 10, and 100 for a 10 x 10 box.
const PhysicsMaterial kUnitDensity(1, 0, 0);

TEST(PhysicsBodyTest, FirstShapeReplacesTheDefaultsAndTheLastRestoresThem) {
    PhysicsBody* body = PhysicsBody::create();
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->getMass(), 1);
    EXPECT_FLOAT_EQ(body->getMoment(), 200);
    PhysicsShape* circle = body->addShape(PhysicsShapeCircle::create(10, kUnitDensity));
    // The shape's mass replaces the default of 1 and isn't added to it: about 314.16, not 315.16.
    // The tolerance of 0.01 is small enough to tell the two apart.
    EXPECT_NEAR(body->getMass(), M_PI * 100, 1e-2);
    EXPECT_NEAR(cpBodyGetMass(body->getCPBody()), M_PI * 100, 1e-2);
    EXPECT_FLOAT_EQ(body->getMoment(), circle->getMoment());
    body->removeShape(circle);
    // With its last shape gone the body has no mass of its own to sum, so it returns to the
    // defaults and doesn't drop to 0.
    EXPECT_FLOAT_EQ(body->getMass(), 1);
    EXPECT_FLOAT_EQ(body->getMoment(), 200);
    EXPECT_EQ(circle->getBody(), nullptr);
}

TEST(PhysicsBodyTest, MassSetters) {
    PhysicsBody* body = PhysicsBody::create(5, 50);
    EXPECT_FLOAT_EQ(body->getMass(), 5);
    EXPECT_FLOAT_EQ(body->getMoment(), 50);
    // Zero, negative and NaN masses are ignored one after the other, so the 5 from creation has to
    // survive all three.
    body->setMass(0);
    body->setMass(-3);
    body->setMass(NAN);
    EXPECT_FLOAT_EQ(body->getMass(), 5);
    body->addMass(-PHYSICS_INFINITY);
    EXPECT_FLOAT_EQ(body->getMass(), 5);
    body->addMass(-10);  // falls back to the default
    EXPECT_FLOAT_EQ(body->getMass(), 1);
    body->setMoment(0);  // the library cannot step a body without a moment
    EXPECT_FLOAT_EQ(body->getMoment(), 50);
    // An infinite mass can't be given to a dynamic body in Chipmunk, so the type changes instead.
    // A finite mass afterwards has to restore the dynamic type as well as the value.
    body->setMass(PHYSICS_INFINITY);
    EXPECT_EQ(cpBodyGetType(body->getCPBody()), CP_BODY_TYPE_KINEMATIC);
    body->setMass(2);
    EXPECT_EQ(cpBodyGetType(body->getCPBody()), CP_BODY_TYPE_DYNAMIC);
    EXPECT_DOUBLE_EQ(cpBodyGetMass(body->getCPBody()), 2);
}

TEST(PhysicsBodyTest, OffsetsKeepTheNodeFacingPlace) {
    PhysicsBody* body = PhysicsBody::create();
    body->setPosition(Vec2(10, 20));
    body->setPositionOffset(Vec2(5, -5));
    EXPECT_EQ(body->getPosition(), Vec2(10, 20));
    // The offset goes into the library's position alone: (10 + 5, 20 - 5) = (15, 15), while
    // callers still read (10, 20).
    EXPECT_EQ(PhysicsHelper::cpv2point(cpBodyGetPosition(body->getCPBody())), Vec2(15, 15));

    body->setRotation(30);
    // The body's rotation is in degrees and clockwise, the library's angle in radians and
    // counter-clockwise, so 30 becomes -pi / 6.
    EXPECT_NEAR(cpBodyGetAngle(body->getCPBody()), -M_PI / 6, 1e-6);
    body->setRotationOffset(0.4f);
    // An offset as small as 0.4 degrees is dropped and reads back as 0.
    EXPECT_EQ(body->getRotationOffset(), 0);
    body->setRotationOffset(10);
    EXPECT_NEAR(body->getRotation(), 30, 1e-4);
    // The offset is added before the conversion: 30 + 10 = 40 degrees, negated for the library,
    // while the reported rotation stays 30.
    EXPECT_NEAR(cpBodyGetAngle(body->getCPBody()), -40 * M_PI / 180, 1e-6);
}

TEST(PhysicsBodyTest, LocalAndWorldPoints) {
    PhysicsBody* body = PhysicsBody::create();
    body->setPosition(Vec2(10, 0));
    body->setRotation(-90);  // a quarter turn counter-clockwise
    // The quarter turn takes (1, 0) to (0, 1), and the body's position then moves it to (10, 1).
    // Moving before turning would give another point.
    const Vec2 world = body->local2World(Vec2(1, 0));
    EXPECT_NEAR(world.x, 10, 1e-5);
    EXPECT_NEAR(world.y, 1, 1e-5);
    const Vec2 local = body->world2Local(world);
    EXPECT_NEAR(local.x, 1, 1e-5);
    EXPECT_NEAR(local.y, 0, 1e-5);
}

TEST(PhysicsBodyTest, MaskCopiesAndGroups) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    EXPECT_EQ(body->getCollisionBitmask(), 0);
    // The body's mask and its shape's mask start out different, so the body's getter doesn't tell
    // what a shape uses until a mask has been set through the body.
    EXPECT_EQ(body->getFirstShape()->getCollisionBitmask(), -1);
    body->setCategoryBitmask(2);
    EXPECT_EQ(body->getFirstShape()->getCategoryBitmask(), 2);
    PhysicsShape* later = body->addShape(PhysicsShapeCircle::create(3));
    // Setting a mask reaches the shapes present at that moment; one added later keeps its own -1.
    // A group differs: the body hands it on to shapes added afterwards, as the last check shows.
    EXPECT_EQ(later->getCategoryBitmask(), -1);
    body->setGroup(-3);
    PhysicsShape* grouped = body->addShape(PhysicsShapeCircle::create(3));
    EXPECT_EQ(grouped->getGroup(), -3);
}

using PhysicsBodyWorldTest = PhysicsSceneTest;

TEST_F(PhysicsBodyWorldTest, EdgeBodiesAreStatic) {
    PhysicsBody* edge = PhysicsBody::createEdgeBox(Size(20, 20));
    Node* node = place(edge, Vec2(50, 50));
    EXPECT_FALSE(edge->isDynamic());
    EXPECT_EQ(edge->getMass(), PHYSICS_INFINITY);
    EXPECT_EQ(cpBodyGetType(edge->getCPBody()), CP_BODY_TYPE_STATIC);
    // Neither a velocity nor a force may take hold on a static body, so the velocity still reads
    // zero after 30 steps.
    edge->setVelocity(Vec2(10, 0));
    edge->applyForce(Vec2(1000, 0));
    step(30);
    EXPECT_EQ(node->getPosition(), Vec2(50, 50));
    EXPECT_EQ(edge->getVelocity(), Vec2::ZERO);
}

TEST_F(PhysicsBodyWorldTest, GravityFreeBodyKeepsFloating) {
    PhysicsBody* body = PhysicsBody::createCircle(5, kUnitDensity);
    Node* node = place(body, Vec2(0, 100));
    body->setGravityEnable(false);
    step(10);
    // Clearing the forces, changing the mass and changing the world's gravity would each upset a
    // counter-force that had been worked out once and stored. The body has to stay at height 100
    // through all of them.
    body->resetForces();
    step(10);
    body->setMass(7);
    step(10);
    world->setGravity(Vec2(0, -300));
    step(10);
    EXPECT_NEAR(node->getPositionY(), 100, 1e-3);
    // A falling neighbour shows gravity is there.
    Node* other = place(PhysicsBody::createCircle(5, kUnitDensity), Vec2(100, 100));
    step(10);
    EXPECT_LT(other->getPositionY(), 99);
}

// Chipmunk clears forces after each step; the body's stay until reset.
TEST_F(PhysicsBodyWorldTest, ForcesAccumulateUntilReset) {
    // With gravity off, the applied force is the only thing that can change the velocity.
    world->setGravity(Vec2::ZERO);
    PhysicsBody* body = PhysicsBody::create(2, 10);
    place(body, Vec2::ZERO);
    body->applyForce(Vec2(10, 0));
    body->applyForce(Vec2(10, 0));
    step(60);
    // a = 20 / 2 = 10 for one second.
    EXPECT_NEAR(body->getVelocity().x, 10, 0.05);
    // A reset ends the acceleration but keeps the speed. If the force still acted, another second
    // would bring the velocity to 20.
    body->resetForces();
    step(60);
    EXPECT_NEAR(body->getVelocity().x, 10, 0.05);
    body->applyImpulse(Vec2(0, 4));
    // An impulse changes the velocity at once, with no step needed: 4 / 2 = 2.
    EXPECT_NEAR(body->getVelocity().y, 2, 1e-5);
}

TEST_F(PhysicsBodyWorldTest, VelocityLimitsClampEachStep) {
    PhysicsBody* body = PhysicsBody::create(1, 10);
    place(body, Vec2(0, 1000));
    body->setVelocityLimit(30);
    body->setAngularVelocityLimit(1);
    // A torque of 1000 on a moment of 10 speeds the spin up by 100 radians per second each second,
    // so without the limit two seconds would end far above 1.
    body->applyTorque(1000);
    step(120);
    EXPECT_NEAR(body->getVelocity().length(), 30, 1e-3);
    EXPECT_NEAR(body->getAngularVelocity(), 1, 1e-5);
}

TEST_F(PhysicsBodyWorldTest, DampingScalesVelocityPerStep) {
    world->setGravity(Vec2::ZERO);
    struct Case {
        float damping;
        float expected;
    };
    // One step multiplies the velocity by 1 - damping * time: 1 - 0.5 * 0.1 = 0.95 gives 95. For
    // 20 the factor would be 1 - 2 = -1, so it is held at 0; otherwise the body would turn round
    // at full speed.
    for (const Case& c : {Case{0.5f, 95}, Case{20, 0}}) {
        PhysicsBody* body = PhysicsBody::create();
        place(body, Vec2::ZERO);
        body->setLinearDamping(c.damping);
        body->setVelocity(Vec2(100, 0));
        step(1, 0.1f);
        EXPECT_NEAR(body->getVelocity().x, c.expected, 1e-3) << c.damping;
    }
}

// Resting reaches the library only where it can: a dynamic body in a world.
TEST_F(PhysicsBodyWorldTest, RestingOnlyInAWorld) {
    PhysicsBody* loose = PhysicsBody::createCircle(5);
    loose->setResting(true);
    // A request made outside a world is dropped, not kept for later, and the static edge below is
    // treated the same way.
    EXPECT_FALSE(loose->isResting());
    PhysicsBody* edge = PhysicsBody::createEdgeSegment(Vec2(0, 0), Vec2(10, 0));
    place(edge, Vec2::ZERO);
    edge->setResting(true);
    EXPECT_FALSE(edge->isResting());

    PhysicsBody* body = PhysicsBody::createCircle(5);
    Node* node = place(body, Vec2(0, 500));
    body->setResting(true);
    EXPECT_TRUE(body->isResting());
    // Gravity still acts in this world, so an unchanged height shows that the resting body isn't
    // simulated.
    step(10);
    EXPECT_EQ(node->getPositionY(), 500);
    body->setResting(false);
    step(10);
    EXPECT_LT(node->getPositionY(), 500);
    // Nothing falls asleep by itself.
    PhysicsBody* still = PhysicsBody::createCircle(5);
    place(still, Vec2(300, 500));
    still->setGravityEnable(false);
    step(600);
    EXPECT_FALSE(still->isResting());
}

TEST_F(PhysicsBodyWorldTest, DynamicAndStaticSwitches) {
    floor();
    PhysicsBody* body = PhysicsBody::createBox(Size(10, 10), kUnitDensity);
    Node* node = place(body, Vec2(0, 100));
    // The box is already falling when it is made static, so the check after the switch also shows
    // that its speed doesn't carry it on.
    step(10);
    const float y = node->getPositionY();
    body->setDynamic(false);
    EXPECT_EQ(cpBodyGetType(body->getCPBody()), CP_BODY_TYPE_STATIC);
    step(30);
    EXPECT_EQ(node->getPositionY(), y);
    body->setDynamic(true);
    // The library's mass has to be set again on the way back to dynamic: 10 x 10 at density 1 is
    // 100.
    EXPECT_DOUBLE_EQ(cpBodyGetMass(body->getCPBody()), 100);
    step(300);
    EXPECT_NEAR(node->getPositionY(), 6, 1);
}

TEST_F(PhysicsBodyWorldTest, RemovalFromWorldTakesShapesOut) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    Node* node = place(body, Vec2(20, 20));
    EXPECT_EQ(world->getShape(Vec2(20, 20)), body->getFirstShape());
    // The body is taken out through its node, and its shapes have to leave with it; otherwise
    // point queries would still find them.
    node->removeFromParent();
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_EQ(world->getShape(Vec2(20, 20)), nullptr);
    EXPECT_TRUE(world->getAllBodies().empty());
}

TEST_F(PhysicsBodyWorldTest, DisabledBodyLeavesTheSpaceButStaysListed) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    Node* node = place(body, Vec2(20, 20));
    body->setEnable(false);
    // A disabled body still belongs to the world's list although its shapes are out of the space,
    // so the list alone doesn't tell which bodies take part in the simulation.
    EXPECT_EQ(world->getAllBodies().size(), 1);
    EXPECT_EQ(world->getShape(Vec2(20, 20)), nullptr);
    step(10);
    EXPECT_EQ(node->getPosition(), Vec2(20, 20));
    // A shape added meanwhile waits with its body.
    body->addShape(PhysicsShapeBox::create(Size(4, 4), kUnitDensity, Vec2(10, 0)));
    // The new shape's centre is offset by (10, 0) from the body at (20, 20), which puts it at (30,
    // 20). It may be found there only after the body is enabled again.
    EXPECT_EQ(world->getShape(Vec2(30, 20)), nullptr);
    body->setEnable(true);
    EXPECT_NE(world->getShape(Vec2(30, 20)), nullptr);
}

}  // namespace
}  // namespace stage::test
