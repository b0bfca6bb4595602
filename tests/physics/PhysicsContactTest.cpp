/*
 * Steps small physics scenes and checks which contact callbacks run, in what order, and whether
 * the two bodies are then pushed apart. A test usually overlaps two circles, registers listeners
 * through `listen`, steps the world and reads counters or a log that the callbacks filled.
 * Callbacks capture those locals by reference, so a listener must be gone before the next round of
 * a loop reuses its place. Later tests cover joints that switch collisions off, bodies added or
 * changed while the space is stepping, and listener clones tested without a world.
 */
#include "stage/physics/EventListenerPhysicsContact.h"
#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsContact.h"
#include "stage/physics/PhysicsJoint.h"
#include "stage/physics/PhysicsShape.h"
#include "stage/physics/PhysicsShapeInfo.h"
#include "stage/scene/EventDispatcher.h"
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage::test {
namespace {

// Weightless circles of radius 10 that overlap; listeners are removed after each test.
class PhysicsContactTest : public PhysicsSceneTest {
protected:
    void SetUp() override {
        PhysicsSceneTest::SetUp();
        world->setGravity(Vec2::ZERO);
        // Without a view the director keeps its dispatcher off.
        wasEnabled = scene->getEventDispatcher()->isEnabled();
        scene->getEventDispatcher()->setEnabled(true);
    }

    // The test's locals are already destroyed here, so the listeners that refer to them have to
    // leave before the base class takes the scene down. The dispatcher also belongs to the scene,
    // so its old state is restored while the scene is still there.
    void TearDown() override {
        for (EventListener* listener : listeners) scene->getEventDispatcher()->removeEventListener(listener);
        scene->getEventDispatcher()->setEnabled(wasEnabled);
        PhysicsSceneTest::TearDown();
    }

    // The defaults give a circle that collides but reports nothing: -1 has every bit set, so it
    // meets any non-zero mask, while a contact test mask of 0 meets none.
    PhysicsBody* circle(const Vec2& at, int category = -1, int contactTest = 0, int collision = -1) {
        PhysicsBody* body = PhysicsBody::createCircle(10, PhysicsMaterial(1, 0, 0));
        // The masks are set before the body is placed, so the first step already sees them.
        PhysicsShape* shape = body->getFirstShape();
        shape->setCategoryBitmask(category);
        shape->setContactTestBitmask(contactTest);
        shape->setCollisionBitmask(collision);
        place(body, at);
        return body;
    }

    // Registers the listener and remembers it for TearDown. A test that removes its listener early
    // at the end of a loop round also pops it from `listeners`, so that TearDown does not remove
    // it again.
    template <class T>
    T* listen(T* listener, int priority = 1) {
        scene->getEventDispatcher()->addEventListenerWithFixedPriority(listener, priority);
        listeners.push_back(listener);
        return listener;
    }

    // A listener that writes each moment into `log`.
    EventListenerPhysicsContact* recorder(std::string& log) {
        // The string is captured by reference and must outlive the listener's last callback. A
        // full contact reads "bpos": begin, pre-solve, post-solve, separate.
        auto* listener = EventListenerPhysicsContact::create();
        listener->onContactBegin = [&log](PhysicsContact& c) {
            EXPECT_EQ(c.getEventCode(), PhysicsContact::EventCode::BEGIN);
            log += "b";
            return true;
        };
        // Pre- and post-solve come every step: each is written once.
        listener->onContactPreSolve = [&log](PhysicsContact&, PhysicsContactPreSolve&) {
            if (log.find('p') == std::string::npos) log += "p";
            return true;
        };
        listener->onContactPostSolve = [&log](PhysicsContact&, const PhysicsContactPostSolve&) {
            if (log.find('o') == std::string::npos) log += "o";
        };
        listener->onContactSeparate = [&log](PhysicsContact&) { log += "s"; };
        return listen(listener);
    }

    // Whether the two overlapping bodies were pushed apart.
    static bool pushedApart(PhysicsBody* a, PhysicsBody* b, float start) {
        // The margin of 1 keeps a tiny drift from counting as a push. Circles of radius 10 placed
        // 15 apart must end more than 16 apart; they stop touching at 20.
        return a->getPosition().distance(b->getPosition()) > start + 1;
    }

    std::vector<EventListener*> listeners;
    bool wasEnabled = false;
};

TEST_F(PhysicsContactTest, EventsFollowTheContactTestMasks) {
    struct Case {
        int categoryA, contactA, categoryB, contactB;
        const char* expected;
    };
    // Events need a match in both directions. In the first row A's contact mask 2 meets B's
    // category 2 and B's mask 1 meets A's category 1. In the second, 2 & 2 still matches but B's 4
    // & 1 is 0, so the log stays empty.
    const Case cases[] = {
        {1, 2, 2, 1, "bpos"},
        {1, 2, 2, 4, ""},
        {-1, 0, -1, 0, ""},  // the defaults
    };
    for (const Case& c : cases) {
        std::string log;
        recorder(log);
        PhysicsBody* a = circle(Vec2(0, 0), c.categoryA, c.contactA);
        PhysicsBody* b = circle(Vec2(15, 0), c.categoryB, c.contactB);
        step(5);
        // Moving one circle far away ends the overlap, and the next steps can then report the
        // separation that puts the "s" in the log.
        a->getNode()->setPosition(-500, 0);
        step(2);
        EXPECT_EQ(log, c.expected) << c.categoryA << " " << c.contactA << " " << c.categoryB << " " << c.contactB;
        // Each round starts from an empty world. The listener has to go too, because it writes
        // into a `log` that ends with this round.
        world->removeAllBodies();
        scene->removeAllChildren();
        scene->getEventDispatcher()->removeEventListener(listeners.back());
        listeners.pop_back();
        (void)b;
    }
}

// Without events a pair still collides, step after step.
TEST_F(PhysicsContactTest, DefaultMasksKeepColliding) {
    world->setGravity(Vec2(0, -98));
    floor();
    PhysicsBody* bottom = PhysicsBody::createBox(Size(20, 20), PhysicsMaterial(1, 0, 0.5f));
    Node* lower = place(bottom, Vec2(0, 11));
    PhysicsBody* top = PhysicsBody::createBox(Size(20, 20), PhysicsMaterial(1, 0, 0.5f));
    Node* upper = place(top, Vec2(0, 40));
    step(600);
    // The lower box starts almost at rest, with its centre at 11. The upper one falls from 40 and
    // must stop one box height higher, at 11 + 20 = 31; if contacts were dropped after some steps,
    // both would sink.
    EXPECT_NEAR(lower->getPositionY(), 11, 1);
    EXPECT_NEAR(upper->getPositionY(), 31, 1);
}

TEST_F(PhysicsContactTest, GroupsAndCollisionMasksDecide) {
    struct Case {
        int groupA, groupB, collisionA, collisionB, categoryA, categoryB;
        bool collides;
    };
    // With group 0 the masks decide. In the third row A's mask 2 meets category 2, but B's mask 0
    // meets nothing, so the pair passes through. In the fourth, B's mask 1 meets category 1 and
    // both directions agree.
    const Case cases[] = {
        {3, 3, 0, 0, -1, -1, true},     // a shared positive group always collides
        {-3, -3, -1, -1, -1, -1, false},  // a shared negative group never does
        {0, 0, 2, 0, 1, 2, false},      // both directions must agree
        {0, 0, 2, 1, 1, 2, true},
        {2, 5, -1, -1, -1, -1, true},   // different groups: the masks decide
    };
    for (const Case& c : cases) {
        // A begin listener answering true does not make a pair collide.
        int begins = 0;
        auto* listener = EventListenerPhysicsContact::create();
        // The comma operator counts the call and then answers true.
        listener->onContactBegin = [&begins](PhysicsContact&) { return ++begins, true; };
        listen(listener);
        PhysicsBody* a = circle(Vec2(0, 0), c.categoryA, -1, c.collisionA);
        PhysicsBody* b = circle(Vec2(15, 0), c.categoryB, -1, c.collisionB);
        // The groups are set after the bodies are placed but before the first step, so they still
        // apply to the pair's first contact.
        a->getFirstShape()->setGroup(c.groupA);
        b->getFirstShape()->setGroup(c.groupB);
        step(10);
        EXPECT_EQ(pushedApart(a, b, 15), c.collides) << c.groupA << " " << c.collisionA << " " << c.collisionB;
        // Begin is reported once even for a pair whose masks keep it from colliding, since the
        // contact test masks are -1 here. Only a shared negative group suppresses the event as
        // well.
        EXPECT_EQ(begins, c.groupA < 0 && c.groupA == c.groupB ? 0 : 1);
        world->removeAllBodies();
        scene->removeAllChildren();
        scene->getEventDispatcher()->removeEventListener(listener);
        listeners.pop_back();
    }
}

TEST_F(PhysicsContactTest, LastListenerAnswersBegin) {
    PhysicsBody* a = circle(Vec2(0, 0), 1, 1);
    PhysicsBody* b = circle(Vec2(15, 0), 1, 1);
    auto* refusing = EventListenerPhysicsContact::create();
    refusing->onContactBegin = [](PhysicsContact&) { return false; };
    listen(refusing, 1);
    // This filter names `a` twice, so the pair of `a` and `b` does not match it and its callback's
    // false is not used. The circles still separate, which shows that the answer of the later
    // listener, priority 2, replaces the refusal given at priority 1.
    auto* other = EventListenerPhysicsContactWithBodies::create(a, a);
    other->onContactBegin = [](PhysicsContact&) { return false; };
    listen(other, 2);
    step(10);
    EXPECT_TRUE(pushedApart(a, b, 15));

    // Alone, the refusal holds.
    scene->getEventDispatcher()->removeEventListener(other);
    // A fresh pair is needed because the first one has already been pushed apart. It sits 300 away
    // so that the two pairs cannot touch.
    PhysicsBody* c = circle(Vec2(300, 0), 1, 1);
    PhysicsBody* d = circle(Vec2(315, 0), 1, 1);
    step(10);
    EXPECT_FALSE(pushedApart(c, d, 15));
}

TEST_F(PhysicsContactTest, PreSolveCanSkipASteps) {
    PhysicsBody* a = circle(Vec2(0, 0), 1, 1);
    PhysicsBody* b = circle(Vec2(15, 0), 1, 1);
    auto* listener = EventListenerPhysicsContact::create();
    // Starting at -1 makes the last check fail if the callback never runs.
    float friction = -1;
    listener->onContactPreSolve = [&friction](PhysicsContact&, PhysicsContactPreSolve& solve) {
        solve.setFriction(0.25f);
        friction = solve.getFriction();
        // The refusal is repeated in each step, so the overlap is never resolved and the circles
        // stay about 15 apart.
        return false;
    };
    listen(listener);
    step(10);
    EXPECT_FALSE(pushedApart(a, b, 15));
    EXPECT_FLOAT_EQ(friction, 0.25f);
}

TEST_F(PhysicsContactTest, FilteringListenersMatchTheirPairs) {
    PhysicsBody* a = circle(Vec2(0, 0), 1, 1);
    PhysicsBody* b = circle(Vec2(15, 0), 1, 1);
    PhysicsBody* far = circle(Vec2(500, 0), 1, 1);
    a->getFirstShape()->setGroup(5);
    int byBodies = 0, byWrongBodies = 0, byShapes = 0, byGroup = 0, byOtherGroup = 0;
    auto counting = [this](EventListenerPhysicsContact* listener, int& n) {
        listener->onContactBegin = [&n](PhysicsContact&) { return ++n, true; };
        listen(listener);
    };
    // The bodies are given in reverse order on purpose: a pair filter has to match whichever way
    // round the contact holds them.
    counting(EventListenerPhysicsContactWithBodies::create(b, a), byBodies);
    counting(EventListenerPhysicsContactWithBodies::create(a, far), byWrongBodies);
    counting(EventListenerPhysicsContactWithShapes::create(a->getFirstShape(), b->getFirstShape()), byShapes);
    // Only `a` is in group 5, so this also shows that one shape of the pair is enough for a group
    // match.
    counting(EventListenerPhysicsContactWithGroup::create(5), byGroup);
    counting(EventListenerPhysicsContactWithGroup::create(6), byOtherGroup);
    step(3);
    EXPECT_EQ(byBodies, 1);
    EXPECT_EQ(byWrongBodies, 0);
    EXPECT_EQ(byShapes, 1);
    EXPECT_EQ(byGroup, 1);
    EXPECT_EQ(byOtherGroup, 0);
}

TEST_F(PhysicsContactTest, ContactDataGenerations) {
    circle(Vec2(0, 0), 1, 1);
    circle(Vec2(15, 0), 1, 1);
    const PhysicsContactData* seenPrevious = nullptr;
    PhysicsContactData first;
    auto* one = EventListenerPhysicsContact::create();
    one->onContactBegin = [&first](PhysicsContact& c) {
        EXPECT_NE(c.getContactData(), nullptr);
        // The data is copied by value, so the checks after the step do not depend on storage that
        // belongs to the contact.
        first = *c.getContactData();
        return true;
    };
    listen(one, 1);
    auto* two = EventListenerPhysicsContact::create();
    two->onContactBegin = [&seenPrevious](PhysicsContact& c) {
        seenPrevious = c.getPreContactData();
        return true;
    };
    listen(two, 2);
    step();
    // The contact has only just begun, yet the listener at priority 2 already finds previous data.
    // The pointer is compared with null and not followed, as the contact may be gone by now.
    EXPECT_NE(seenPrevious, nullptr);
    EXPECT_EQ(first.count, 1);
    // Both centres lie on the x axis, so the normal does too; its sign depends on which shape
    // comes first. The circles span -10 to 10 and 5 to 25, so they share 5 to 10, with its middle
    // at 7.5.
    EXPECT_NEAR(std::abs(first.normal.x), 1, 1e-4);
    EXPECT_NEAR(first.points[0].x, 7.5, 0.1);  // the middle of the overlap
}

TEST_F(PhysicsContactTest, JointWithCollisionOffKeepsItsBodiesApartFromEvents) {
    std::string log;
    recorder(log);
    PhysicsBody* a = circle(Vec2(0, 0), 1, 1);
    PhysicsBody* b = circle(Vec2(15, 0), 1, 1);
    PhysicsJoint* joint = PhysicsJointPin::construct(a, b, Vec2(7, 0));
    ASSERT_NE(joint, nullptr);
    // Collision is switched off before the joint enters the world, so the overlapping pair has no
    // step in which it could report a contact.
    joint->setCollisionEnable(false);
    world->addJoint(joint);
    step(5);
    EXPECT_EQ(log, "");
    joint->removeFormWorld();
    // The library keeps an ignored pair ignored until it separates.
    a->getNode()->setPosition(-100, 0);
    step();
    a->getNode()->setPosition(0, 0);
    step(2);
    // Only the first three letters are compared, because the circles may already have been pushed
    // apart and added an "s".
    EXPECT_EQ(log.substr(0, 3), "bpo");
    PhysicsJoint::destroy(joint);
    EXPECT_TRUE(a->getJoints().empty());
}

TEST_F(PhysicsContactTest, BodiesAddedInCallbacksJoinAtTheNextUpdate) {
    circle(Vec2(0, 0), 1, 1);
    circle(Vec2(15, 0), 1, 1);
    PhysicsBody* late = PhysicsBody::createCircle(10);
    Node* holder = Node::create();
    holder->setPosition(200, 0);
    // The node is not added to the scene, so this reference keeps it and its body alive until the
    // release at the end.
    holder->retain();
    holder->setPhysicsBody(late);
    bool listedAtOnce = false;
    auto* listener = EventListenerPhysicsContact::create();
    listener->onContactBegin = [&](PhysicsContact&) {
        // Once the body has a world, later calls leave early, so it is added a single time.
        if (late->getWorld()) return true;
        world->addBody(late);
        listedAtOnce = world->getAllBodies().contains(late);
        // Still out of the space while it steps.
        EXPECT_EQ(cpBodyGetSpace(late->getCPBody()), nullptr);
        return true;
    };
    listen(listener);
    step();
    EXPECT_TRUE(listedAtOnce);
    // The world lists the body at once, but a point query cannot find its shape after the step
    // that added it. It takes the next update to put the shape into the space.
    EXPECT_EQ(world->getShape(Vec2(200, 0)), nullptr);
    step();
    EXPECT_EQ(world->getShape(Vec2(200, 0)), late->getFirstShape());
    holder->release();
}

TEST(PhysicsContactListenerTest, AvailabilityAndClones) {
    auto* plain = EventListenerPhysicsContact::create();
    // A listener without callbacks is not usable; a single one, here separate, is enough to change
    // that, and the clone must carry it over.
    EXPECT_FALSE(plain->checkAvailable());
    int calls = 0;
    plain->onContactSeparate = [&calls](PhysicsContact&) { ++calls; };
    EXPECT_TRUE(plain->checkAvailable());
    EventListenerPhysicsContact* copy = plain->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->checkAvailable());

    auto* group = EventListenerPhysicsContactWithGroup::create(4);
    group->onContactBegin = [](PhysicsContact&) { return true; };
    auto* groupCopy = group->clone();
    PhysicsShapeCircle* grouped = PhysicsShapeCircle::create(1);
    grouped->setGroup(4);
    PhysicsShapeCircle* plainShape = PhysicsShapeCircle::create(1);
    // Only the second shape is in group 4, so the clone has kept the group number and checks both
    // shapes of the pair.
    EXPECT_TRUE(groupCopy->hitTest(plainShape, grouped));
    EXPECT_FALSE(groupCopy->hitTest(plainShape, plainShape));

    auto* shapes = EventListenerPhysicsContactWithShapes::create(grouped, plainShape);
    shapes->onContactBegin = [](PhysicsContact&) { return true; };
    EXPECT_TRUE(shapes->clone()->hitTest(plainShape, grouped));
    EXPECT_EQ(PhysicsContact::construct(nullptr, grouped), nullptr);
    // No scene or main loop drains the pool here, so it is cleared by hand. None of the pointers
    // above may be used after this.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
}  // namespace stage::test

namespace stage::test {
namespace {

// Static and dynamic switches, disabling and removal asked for inside a callback wait
// for the space to unlock.
TEST_F(PhysicsContactTest, BodyChangesInsideCallbacks) {
    world->setGravity(Vec2(0, -98));
    floor();
    PhysicsBody* box = PhysicsBody::createBox(Size(10, 10), PhysicsMaterial(1, 0, 0.5f));
    // Both sides need a contact test mask, since the default of 0 would keep the begin callback
    // from running.
    box->setContactTestBitmask(-1);
    floor()->getPhysicsBody()->setContactTestBitmask(-1);
    Node* node = place(box, Vec2(0, 30));
    int begins = 0;
    auto* listener = EventListenerPhysicsContact::create();
    listener->onContactBegin = [&](PhysicsContact&) {
        ++begins;
        // The requests come while the space is locked and have to be applied in this order. The
        // box must end up static and enabled, not dropped by the disable in the middle.
        box->setDynamic(false);
        box->setEnable(false);
        box->setEnable(true);
        return true;
    };
    listen(listener);
    step(120);
    EXPECT_GE(begins, 1);
    EXPECT_EQ(cpBodyGetType(box->getCPBody()), CP_BODY_TYPE_STATIC);
    const float y = node->getPositionY();
    step(30);
    // Exact equality is right here, because a static body is not moved by gravity at all.
    EXPECT_EQ(node->getPositionY(), y);
    // The body and its shape must agree on their space, so switching off and on cannot have left
    // one of them behind.
    EXPECT_EQ(cpBodyGetSpace(box->getCPBody()), cpShapeGetSpace(box->getFirstShape()->getInfo()->getShapes().front()));
    box->setDynamic(true);
    step(120);
    // Dynamic again, the box rests with its centre at 6, half its height of 10 above a floor
    // surface near 1.
    EXPECT_NEAR(node->getPositionY(), 6, 1);
}

}  // namespace
}  // namespace stage::test
