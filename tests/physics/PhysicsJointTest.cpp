/*
 * Builds joints of each kind between two bodies and checks their starting values, how they hold
 * bodies together while the world steps, and who lists or owns them. A joint is known in three
 * places: the lists of its two bodies, the world's list, and the library's space, where its
 * constraints are solved. The tests move joints in and out of these places separately, through
 * removal, disabling and destruction. Some also end the life of a body or the whole scene and
 * check that no list keeps a dead joint.
 */
#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsJoint.h"
#include "stage/physics/PhysicsJointInfo.h"
#include "stage/physics/PhysicsWorld.h"
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace stage::test {
namespace {

class PhysicsJointTest : public PhysicsSceneTest {
protected:
    PhysicsBody* ball(const Vec2& at) { return place(PhysicsBody::createCircle(5, PhysicsMaterial(1, 0, 0)), at)->getPhysicsBody(); }
    // A static body without a shape serves as a fixed point to hang joints on; it cannot touch
    // anything.
    PhysicsBody* pinned(const Vec2& at) {
        PhysicsBody* body = PhysicsBody::create();
        body->setDynamic(false);
        place(body, at);
        return body;
    }
    // Compares addresses without following them, so it may also be asked about a joint that has
    // just been destroyed.
    static bool lists(PhysicsBody* body, PhysicsJoint* joint) {
        const auto& joints = body->getJoints();
        return std::find(joints.begin(), joints.end(), joint) != joints.end();
    }
    // Looks at the joint's first constraint, so there must be at least one. The tests call it
    // after the joint has been added to a world.
    static bool inSpace(PhysicsJoint* joint) {
        return cpConstraintGetSpace(joint->getInfo()->getJoints().front()) != nullptr;
    }
};

TEST_F(PhysicsJointTest, ConstructionValues) {
    PhysicsBody* a = ball(Vec2(0, 0));
    PhysicsBody* b = ball(Vec2(50, 0));

    PhysicsJointLimit* limit = PhysicsJointLimit::construct(a, b, Vec2::ZERO, Vec2::ZERO);
    ASSERT_NE(limit, nullptr);
    EXPECT_FLOAT_EQ(limit->getMin(), 0);
    // The limits come from the distance between the anchors at construction. The bodies are 50
    // apart, so the range starts as 0 to 50. The spring's rest length and the distance joint below
    // take the same 50.
    EXPECT_FLOAT_EQ(limit->getMax(), 50);
    limit->setAnchr2(Vec2(1, 2));
    EXPECT_EQ(limit->getAnchr2(), Vec2(1, 2));
    EXPECT_EQ(limit->getAnchr1(), Vec2::ZERO);

    PhysicsJointRotaryLimit* rotary = PhysicsJointRotaryLimit::construct(a, b);
    ASSERT_NE(rotary, nullptr);
    EXPECT_FLOAT_EQ(rotary->getMin(), 0);
    EXPECT_FLOAT_EQ(rotary->getMax(), 0);

    PhysicsJointSpring* spring = PhysicsJointSpring::construct(a, b, Vec2(0, 0), Vec2(0, 0), 3, 4);
    ASSERT_NE(spring, nullptr);
    EXPECT_FLOAT_EQ(spring->getRestLength(), 50);
    EXPECT_FLOAT_EQ(spring->getStiffness(), 3);
    EXPECT_FLOAT_EQ(spring->getDamping(), 4);
    spring->setAnchr2(Vec2(3, 3));
    EXPECT_EQ(spring->getAnchr2(), Vec2(3, 3));
    EXPECT_EQ(spring->getAnchr1(), Vec2::ZERO);

    PhysicsJointDistance* distance = PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO);
    ASSERT_NE(distance, nullptr);
    EXPECT_FLOAT_EQ(distance->getDistance(), 50);

    PhysicsJointGroove* groove = PhysicsJointGroove::construct(a, b, Vec2(-10, 0), Vec2(10, 0), Vec2(1, 1));
    ASSERT_NE(groove, nullptr);
    // Changing one end of the groove must leave the other end and the anchor on the second body as
    // they were.
    groove->setGrooveB(Vec2(20, 0));
    EXPECT_EQ(groove->getGrooveA(), Vec2(-10, 0));
    EXPECT_EQ(groove->getGrooveB(), Vec2(20, 0));
    EXPECT_EQ(groove->getAnchr2(), Vec2(1, 1));

    PhysicsJointRatchet* ratchet = PhysicsJointRatchet::construct(a, b, 0.5f, 0.25f);
    ASSERT_NE(ratchet, nullptr);
    EXPECT_FLOAT_EQ(ratchet->getPhase(), 0.5f);
    EXPECT_FLOAT_EQ(ratchet->getRatchet(), 0.25f);

    PhysicsJointGear* gear = PhysicsJointGear::construct(a, b, 0.1f, 2);
    ASSERT_NE(gear, nullptr);
    gear->setRatio(3);
    EXPECT_FLOAT_EQ(gear->getRatio(), 3);
    EXPECT_FLOAT_EQ(gear->getPhase(), 0.1f);

    PhysicsJointMotor* motor = PhysicsJointMotor::construct(a, b, 1.5f);
    ASSERT_NE(motor, nullptr);
    EXPECT_FLOAT_EQ(motor->getRate(), 1.5f);

    PhysicsJointPin* pin = PhysicsJointPin::construct(a, b, Vec2(25, 0));
    ASSERT_NE(pin, nullptr);

    // None of these joints was added to a world, so nobody else deletes them. Being constructed
    // already puts each in both bodies' lists, and `destroy` has to take it out of both.
    for (PhysicsJoint* joint : std::initializer_list<PhysicsJoint*>{limit, rotary, spring, distance, groove, ratchet,
                                                                    gear, motor, pin}) {
        EXPECT_TRUE(lists(a, joint) && lists(b, joint));
        PhysicsJoint::destroy(joint);
        EXPECT_FALSE(lists(a, joint) || lists(b, joint));
    }
}

// Left open: a missing or repeated body, or a fixed joint without nodes, gives no joint.
TEST_F(PhysicsJointTest, BadBodiesGiveNoJoint) {
    PhysicsBody* a = ball(Vec2(0, 0));
    EXPECT_EQ(PhysicsJointPin::construct(a, nullptr, Vec2::ZERO), nullptr);
    EXPECT_EQ(PhysicsJointPin::construct(nullptr, a, Vec2::ZERO), nullptr);
    EXPECT_EQ(PhysicsJointMotor::construct(a, a, 1), nullptr);
    EXPECT_EQ(PhysicsJointLimit::construct(a, nullptr, Vec2::ZERO, Vec2::ZERO), nullptr);
    // The two bodies differ here, but the ratio is 0.
    EXPECT_EQ(PhysicsJointGear::construct(a, PhysicsBody::create(), 0, 0), nullptr);
    PhysicsBody* loose = PhysicsBody::create();
    EXPECT_EQ(PhysicsJointFixed::construct(a, loose, Vec2::ZERO), nullptr);
    // A refused construction must leave no entry behind, or the body would keep a joint that does
    // not exist.
    EXPECT_TRUE(a->getJoints().empty());
    EXPECT_TRUE(loose->getJoints().empty());
}

TEST_F(PhysicsJointTest, DistanceJointHoldsASwingingBob) {
    PhysicsBody* anchor = pinned(Vec2(0, 100));
    PhysicsBody* bob = ball(Vec2(50, 100));
    world->addJoint(PhysicsJointDistance::construct(anchor, bob, Vec2::ZERO, Vec2::ZERO));
    float lowest = 100;
    for (int i = 0; i < 120; ++i) {
        step();
        // The bob starts 50 to the right of the anchor, so its whole path lies on a circle of
        // radius 50. Half a unit is allowed for the solver's error in each step.
        EXPECT_NEAR(bob->getPosition().distance(Vec2(0, 100)), 50, 0.5);
        lowest = std::min(lowest, bob->getPosition().y);
    }
    // The lowest point of that circle is y = 50, so passing below 60 proves a real swing rather
    // than a bob stuck at its start.
    EXPECT_LT(lowest, 60);  // it swung down
}

TEST_F(PhysicsJointTest, FixedPairMovesAsOneAndNeverCollides) {
    PhysicsBody* a = PhysicsBody::createBox(Size(10, 10), PhysicsMaterial(1, 0, 0));
    PhysicsBody* b = PhysicsBody::createBox(Size(10, 10), PhysicsMaterial(1, 0, 0));
    Node* na = place(a, Vec2(0, 0));
    Node* nb = place(b, Vec2(30, 0));
    PhysicsJoint* fixed = PhysicsJointFixed::construct(a, b, Vec2(10, 10));
    ASSERT_NE(fixed, nullptr);
    // Construction moves both nodes onto the pivot, whatever their places before. The boxes
    // therefore overlap completely, which is why collisions between them must be off.
    EXPECT_EQ(na->getPosition(), Vec2(10, 10));
    EXPECT_EQ(nb->getPosition(), Vec2(10, 10));
    EXPECT_FALSE(fixed->isCollisionEnabled());
    fixed->setMaxForce(1e6f);
    // One joint can stand on more than one constraint, so the limit is checked on each of them and
    // not just through the getter.
    for (cpConstraint* c : fixed->getInfo()->getJoints()) EXPECT_FLOAT_EQ(cpConstraintGetMaxForce(c), 1e6f);
    EXPECT_FLOAT_EQ(fixed->getMaxForce(), 1e6f);
    world->addJoint(fixed);
    world->setGravity(Vec2::ZERO);
    // Only one box is pushed. The boxes are equal, so the joint shares the speed and each keeps
    // about 15 of the 30. From x = 10 the pair must therefore pass 15 well before the steps end.
    a->setVelocity(Vec2(30, 0));
    a->setAngularVelocity(1);
    step(60);
    // Overlapping boxes would push apart; held as one they stay together.
    EXPECT_LT(na->getPosition().distance(nb->getPosition()), 0.5);
    EXPECT_NEAR(a->getRotation(), b->getRotation(), 0.5);
    EXPECT_GT(na->getPositionX(), 15);
}

TEST_F(PhysicsJointTest, RemoveFromWorldKeepsTheListsAndComesBack) {
    PhysicsBody* a = ball(Vec2(0, 0));
    PhysicsBody* b = ball(Vec2(20, 0));
    PhysicsJoint* pin = PhysicsJointPin::construct(a, b, Vec2(10, 0));
    world->addJoint(pin);
    EXPECT_TRUE(pin->isEnabled());
    EXPECT_TRUE(inSpace(pin));
    pin->removeFormWorld();
    // The joint leaves the world and the space but is not destroyed: both bodies still list it,
    // and the same object can be added again.
    EXPECT_EQ(pin->getWorld(), nullptr);
    EXPECT_FALSE(inSpace(pin));
    EXPECT_TRUE(lists(a, pin) && lists(b, pin));
    world->addJoint(pin);
    EXPECT_TRUE(inSpace(pin));
    // Coming back must not leave a second entry in the world's list.
    EXPECT_EQ(world->getAllJoints().size(), 1u);
}

// Enabling a joint that is in the space, and removing a disabled one, reach the library
// only when they must.
TEST_F(PhysicsJointTest, EnableFlagFollowsTheSpace) {
    PhysicsBody* a = ball(Vec2(0, 0));
    PhysicsBody* b = ball(Vec2(20, 0));
    PhysicsJoint* pin = PhysicsJointPin::construct(a, b, Vec2(10, 0));
    pin->setEnable(false);
    world->addJoint(pin);
    // Disabling the joint before it had a world does not last, because adding it switches it on.
    EXPECT_TRUE(pin->isEnabled());
    // The joint is already in the space here, so enabling it again must not add its constraint a
    // second time.
    pin->setEnable(true);
    step();
    pin->setEnable(false);
    // No step lies between the call and this check, so disabling takes the constraint out at once.
    EXPECT_FALSE(inSpace(pin));
    // The false keeps the joint alive, since it is added again on the next line. Its constraint
    // has already left the space, so the removal must not try to take it out twice.
    world->removeJoint(pin, false);
    world->addJoint(pin);
    EXPECT_TRUE(inSpace(pin));
    pin->setEnable(false);
    pin->setEnable(true);
    step();
    EXPECT_TRUE(inSpace(pin));
}

// After removeAllBodies the world still lists the joints; a body that goes hands them
// back to the world instead of deleting them under it.
TEST_F(PhysicsJointTest, BodyDestroyedAfterRemoveAllBodies) {
    Node* na = Node::create();
    na->setPhysicsBody(PhysicsBody::createCircle(5));
    scene->addChild(na);
    PhysicsBody* b = ball(Vec2(20, 0));
    PhysicsJoint* pin = PhysicsJointPin::construct(na->getPhysicsBody(), b, Vec2(10, 0));
    world->addJoint(pin);
    // The bodies leave the world, but the joint stays in the world's list and still refers to both
    // of them.
    world->removeAllBodies();
    EXPECT_EQ(world->getAllJoints().size(), 1u);
    na->removeFromParent();  // the node and its body go
    PoolManager::getInstance()->getCurrentPool()->clear();
    // When its body goes, the joint goes as well and disappears from the world and from the
    // surviving body `b`. The steps below would otherwise run into a deleted joint, and `pin` must
    // not be used from here on.
    EXPECT_TRUE(world->getAllJoints().empty());
    EXPECT_TRUE(b->getJoints().empty());
    step(3);
}

// The first rest angle is in the library's units (radians, counter-clockwise) and holds
// the bodies where they are.
TEST_F(PhysicsJointTest, RotarySpringRestAngleInRadians) {
    PhysicsBody* a = ball(Vec2(0, 0));
    PhysicsBody* b = ball(Vec2(20, 0));
    b->getNode()->setRotation(-90);  // a quarter turn counter-clockwise
    PhysicsJointRotarySpring* spring = PhysicsJointRotarySpring::construct(a, b, 10, 1);
    ASSERT_NE(spring, nullptr);
    // Nodes measure degrees clockwise, so -90 on `b` is +π/2 for the library. The rest angle is
    // the first body's angle minus the second's: 0 - π/2 = -π/2.
    EXPECT_NEAR(spring->getRestAngle(), -M_PI / 2, 1e-5);
    world->addJoint(spring);
    world->setGravity(Vec2::ZERO);
    step(60);
    // Nothing turns: the bodies start at rest angle.
    EXPECT_NEAR(b->getRotation() - a->getRotation(), -90, 0.5);
}

// A constraint the library cannot solve (both bodies unmovable) sits out instead of
// ending the process.
TEST_F(PhysicsJointTest, JointBetweenStaticBodiesSitsOut) {
    PhysicsBody* a = pinned(Vec2(0, 0));
    PhysicsBody* b = pinned(Vec2(20, 0));
    PhysicsJoint* spring = PhysicsJointSpring::construct(a, b, Vec2::ZERO, Vec2::ZERO, 1, 1);
    world->addJoint(spring);
    step(3);
    EXPECT_FALSE(inSpace(spring));
    // One movable body is enough for the constraint to be solved, so the waiting spring enters the
    // space within the next steps without being added again.
    b->setDynamic(true);
    step(3);
    EXPECT_TRUE(inSpace(spring));
    // `b` can still move but no longer turn, and `a` is static. A gear acts on rotation alone, so
    // it finds nothing it could turn and sits out, although a spring between the same bodies could
    // work.
    b->setRotationEnable(false);
    PhysicsJoint* gear = PhysicsJointGear::construct(a, b, 0, 1);
    world->addJoint(gear);
    step(3);
    EXPECT_FALSE(inSpace(gear));
}

// Values that outlive a joint or a world (a script's) ask whether the address still holds one.
TEST_F(PhysicsJointTest, JointsAndWorldsAreListedWhileTheyExist) {
    EXPECT_EQ(PhysicsWorld::fromLiveAddress(world), world);
    PhysicsBody* a = ball(Vec2(0, 0));
    PhysicsBody* b = ball(Vec2(20, 0));
    PhysicsJoint* destroyed = PhysicsJointPin::construct(a, b, Vec2(10, 0));
    PhysicsJoint* removed = PhysicsJointGear::construct(a, b, 0, 1);
    PhysicsJoint* kept = PhysicsJointMotor::construct(a, b, 1);
    for (PhysicsJoint* joint : {destroyed, removed, kept}) EXPECT_EQ(PhysicsJoint::fromLiveAddress(joint), joint);
    // An address that belongs to some other object must give null, not a joint.
    EXPECT_EQ(PhysicsJoint::fromLiveAddress(a), nullptr);
    PhysicsJoint::destroy(destroyed);
    world->addJoint(removed);
    // The true destroys the joint along with removing it, so its address must no longer be found,
    // just like that of the one destroyed directly.
    world->removeJoint(removed, true);
    EXPECT_EQ(PhysicsJoint::fromLiveAddress(destroyed), nullptr);
    EXPECT_EQ(PhysicsJoint::fromLiveAddress(removed), nullptr);
    EXPECT_EQ(PhysicsJoint::fromLiveAddress(kept), kept);
    // Once added, the joint is owned by the world, so the end of the scene has to take it along.
    world->addJoint(kept);
    // The address is kept as a plain pointer for the lookup; it must not be followed once the
    // scene is gone.
    const void* oldWorld = world;
    scene->release();  // the scene takes its world and the world its joints
    // Clearing the member leaves the fixture no pointer to a scene it has already given up.
    scene = nullptr;
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(PhysicsWorld::fromLiveAddress(oldWorld), nullptr);
    EXPECT_EQ(PhysicsJoint::fromLiveAddress(kept), nullptr);
}

}  // namespace
}  // namespace stage::test
