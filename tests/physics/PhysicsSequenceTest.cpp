/*
 * Makes seeded random calls on nodes, bodies, shapes and joints in two physics scenes, then
 * compares the wrapper's view with the physics library's own state. The test calls run() per seed;
 * each frame does a few operations, updates both scenes with the contact callbacks making further
 * operations, drains the queued changes and calls checkSpaces(). The flag inCallbacks decides
 * whether callbacks may change things, and depth limits how far queries nest. Listed nodes are
 * retained by the test, since the pool is cleared after each frame, while joints are looked up
 * afresh for each use.
 */
#include "stage/physics/EventListenerPhysicsContact.h"
#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsJoint.h"
#include "stage/physics/PhysicsJointInfo.h"
#include "stage/physics/PhysicsShapeInfo.h"
#include "stage/physics/PhysicsWorld.h"
#include "stage/scene/EventDispatcher.h"
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace stage::test {
namespace {

// Drives random sequences of public calls (in and out of contact and query callbacks,
// across two worlds) and checks after each frame that every library object is in a space
// exactly when its owner is live in that space's world. A library assertion would end
// the process.
class PhysicsSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (Scene*& scene : scenes) {
            scene = Scene::createWithPhysics();
            ASSERT_NE(scene, nullptr);
            // run() clears the pool after each frame, so the scenes need a reference of their own.
            scene->retain();
            // A box to pile up in.
            Node* walls = Node::create();
            walls->setPhysicsBody(PhysicsBody::createEdgeBox(Size(80, 80)));
            walls->getPhysicsBody()->setContactTestBitmask(-1);
            scene->addChild(walls);
        }
        dispatcher = scenes[0]->getEventDispatcher();
        wasEnabled = dispatcher->isEnabled();
        dispatcher->setEnabled(true);
        listener = EventListenerPhysicsContact::create();
        // Contacts in the drain passes would be counted too, but operations run only while
        // inCallbacks is set. One call in four returns false.
        listener->onContactBegin = [this](PhysicsContact&) {
            ++contacts;
            if (inCallbacks) randomOperation();
            return chance(4) != 0;
        };
        listener->onContactPreSolve = [this](PhysicsContact&, PhysicsContactPreSolve&) {
            if (inCallbacks && chance(3) == 0) randomOperation();
            return true;
        };
        listener->onContactSeparate = [this](PhysicsContact&) {
            if (inCallbacks) randomOperation();
        };
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }

    void TearDown() override {
        dispatcher->removeEventListener(listener);
        dispatcher->setEnabled(wasEnabled);
        for (Node* node : nodes) node->release();
        nodes.clear();
        for (Scene* scene : scenes) scene->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Uniform in 0 to n - 1, with n at least 1. Used as a condition, it is true n - 1 times in n:
    // chance(4) ? 0 : 1 gives 0 three times in four.
    int chance(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    // Close together, so that bodies touch often.
    float coordinate() { return std::uniform_real_distribution<float>(-30, 30)(random); }
    PhysicsWorld* someWorld() { return scenes[chance(2)]->getPhysicsWorld(); }
    Node* someNode() { return nodes.empty() ? nullptr : nodes[static_cast<size_t>(chance(int(nodes.size())))]; }
    // Picks its own node, so in randomOperation() the body need not belong to the node drawn
    // beside it.
    PhysicsBody* someBody() {
        Node* node = someNode();
        return node ? node->getPhysicsBody() : nullptr;
    }
    // Joints are deleted by worlds and bodies: only ones listed somewhere now are used.
    PhysicsJoint* someJoint() {
        std::vector<PhysicsJoint*> joints;
        for (Scene* scene : scenes)
            for (PhysicsJoint* j : scene->getPhysicsWorld()->getAllJoints()) joints.push_back(j);
        for (Node* node : nodes)
            if (PhysicsBody* body = node->getPhysicsBody())
                for (PhysicsJoint* j : body->getJoints()) joints.push_back(j);
        return joints.empty() ? nullptr : joints[static_cast<size_t>(chance(int(joints.size())))];
    }

    // Circles get a radius of 5 to 14 and boxes sides of 5 to 24. The default case has no shape,
    // so later operations also meet bodies with an empty shape list.
    PhysicsBody* newBody() {
        PhysicsBody* body = nullptr;
        switch (chance(4)) {
        case 0: body = PhysicsBody::createCircle(5 + chance(10)); break;
        case 1: body = PhysicsBody::createBox(Size(5 + chance(20), 5 + chance(20))); break;
        case 2: body = PhysicsBody::createEdgeSegment(Vec2(-20, 0), Vec2(20, 0)); break;
        default: body = PhysicsBody::create(); break;
        }
        body->getFirstShape() ? body->getFirstShape()->setContactTestBitmask(-1) : void();
        return body;
    }

    // The two bodies may be the same one, as the caller draws them separately. The caller must
    // also allow for a null result.
    PhysicsJoint* newJoint(PhysicsBody* a, PhysicsBody* b) {
        const Vec2 p(coordinate(), coordinate());
        switch (chance(11)) {
        case 0: return PhysicsJointFixed::construct(a, b, p);
        case 1: return PhysicsJointPin::construct(a, b, p);
        case 2: return PhysicsJointLimit::construct(a, b, Vec2::ZERO, Vec2(1, 1));
        case 3: return PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2(2, 0));
        case 4: return PhysicsJointSpring::construct(a, b, Vec2::ZERO, Vec2::ZERO, 10, 1);
        case 5: return PhysicsJointGroove::construct(a, b, Vec2(-5, 0), Vec2(5, 0), Vec2::ZERO);
        case 6: return PhysicsJointRotarySpring::construct(a, b, 10, 1);
        case 7: return PhysicsJointRotaryLimit::construct(a, b);
        case 8: return PhysicsJointRatchet::construct(a, b, 0, 0.5f);
        case 9: return PhysicsJointGear::construct(a, b, 0, 2);
        default: return PhysicsJointMotor::construct(a, b, 1);
        }
    }

    // Makes one random change, or none if the draw finds no node, body or joint to work on. The
    // contact, point query and ray callbacks call it too, so it can run inside itself. Node and
    // body are drawn before the switch and checked for null in the cases that use them.
    void randomOperation() {
        ++operations;
        if (inCallbacks) ++callbackOperations;
        Node* node = someNode();
        PhysicsBody* body = someBody();
        // Between 8 and 24 nodes, most with bodies and in a scene.
        const int pick = nodes.size() < 8 ? 0 : nodes.size() > 24 ? 1 : chance(20);
        // At 24 nodes a draw of 0 can still make 25, and then the next call must remove one. Under
        // 8 the pick is always 0, so the first run starts with eight new nodes.
        switch (pick) {
        case 0: {  // a new node, in a scene or not
            Node* fresh = Node::create();
            fresh->retain();
            fresh->setPosition(coordinate(), coordinate());
            if (chance(5)) fresh->setPhysicsBody(newBody());
            if (chance(5)) scenes[chance(4) ? 0 : 1]->addChild(fresh);
            nodes.push_back(fresh);
            break;
        }
        case 1:  // a node goes, with its body
            if (node) {
                // The node leaves the list before it is released, so no later pick can return a
                // dead pointer. It was drawn from this list, so the search finds it.
                nodes.erase(std::find(nodes.begin(), nodes.end(), node));
                node->removeFromParent();
                node->release();
            }
            break;
        case 2:
            if (node) {
                if (!node->getParent()) scenes[chance(4) ? 0 : 1]->addChild(node);
                else if (chance(3) == 0) node->removeFromParent();
            }
            break;
        case 3:
            if (node) node->setPhysicsBody(chance(3) ? newBody() : nullptr);
            break;
        case 4:
            if (body) body->setEnable(chance(4) != 0);
            break;
        case 5:
            if (body) body->setDynamic(chance(4) != 0);
            break;
        case 6:
            // The world is drawn without regard to where the body is, so this can also move a body
            // between worlds, add it twice or remove it from a world it is not in.
            if (body) chance(4) ? someWorld()->addBody(body) : someWorld()->removeBody(body);
            break;
        case 7:
        case 8: {
            PhysicsBody* other = someBody();
            if (body && other) {
                if (PhysicsJoint* joint = newJoint(body, other)) {
                    if (chance(4)) someWorld()->addJoint(joint);
                }
            }
            break;
        }
        case 9:
            if (PhysicsJoint* joint = someJoint()) joint->setEnable(!joint->isEnabled());
            break;
        case 10:
            if (PhysicsJoint* joint = someJoint()) {
                switch (chance(3)) {
                case 0: joint->removeFormWorld(); break;
                case 1: PhysicsJoint::destroy(joint); break;
                default: someWorld()->addJoint(joint); break;
                }
            }
            break;
        case 11:
            if (chance(8) == 0) someWorld()->removeAllBodies();
            break;
        case 12:
            if (chance(8) == 0) someWorld()->removeAllJoints(chance(2));
            break;
        case 13:
            if (body) {
                // A body without shapes always gains one, so removeShape() below is never given
                // null. The circle sits off centre at (2, 0).
                if (chance(2) || !body->getFirstShape()) body->addShape(PhysicsShapeCircle::create(3, PhysicsMaterial(1, 0, 0), Vec2(2, 0)));
                else body->removeShape(body->getFirstShape());
            }
            break;
        case 14:
            if (body) {
                // A shape moves from one body to another.
                PhysicsBody* other = someBody();
                // other may be body itself, which adds a shape to its present owner.
                if (other && body->getFirstShape()) other->addShape(body->getFirstShape());
            }
            break;
        case 15:
            if (body) {
                switch (chance(4)) {
                case 0: body->setRotationEnable(!body->isRotationEnabled()); break;
                case 1: body->setMass(chance(2) ? PHYSICS_INFINITY : 1 + chance(5)); break;
                case 2: body->setResting(chance(2)); break;
                default: body->setGravityEnable(!body->isGravityEnabled()); break;
                }
            }
            break;
        case 16:
            if (node) {
                node->setScale(0.5f + chance(4) * 0.5f, chance(2) ? 1.0f : -1.0f);
                node->setPosition(coordinate(), coordinate());
                node->setRotation(coordinate());
            }
            break;
        case 17:
            // Queries run only during a scene update and nest two deep: the first starts at depth
            // 0, one from its callback at depth 1, and at depth 2 no more start.
            if (inCallbacks && depth < 2) {
                ++depth;
                someWorld()->queryPoint(
                    [this](PhysicsWorld&, PhysicsShape&, void*) {
                        randomOperation();
                        return chance(2) != 0;
                    },
                    Vec2(coordinate() / 4, coordinate() / 4), nullptr);
                --depth;
            }
            break;
        case 18:
            if (inCallbacks && depth < 2) {
                ++depth;
                someWorld()->rayCast(
                    [this](PhysicsWorld&, const PhysicsRayCastInfo&, void*) {
                        randomOperation();
                        return true;
                    },
                    Vec2(-100, coordinate()), Vec2(100, coordinate()), nullptr);
                --depth;
            }
            break;
        default:
            if (body) body->setVelocity(Vec2(coordinate(), coordinate()));
            break;
        }
    }

    // Compares each listed node's body with the library. A body must be in its world's space if
    // enabled and in none if disabled, and its shapes must follow it. A space is matched to a
    // world through its user data. The ASSERT macros return from this method only, so run() must
    // ask whether one failed.
    void checkSpaces() {
        for (Node* node : nodes) {
            PhysicsBody* body = node->getPhysicsBody();
            if (!body) continue;
            cpSpace* space = cpBodyGetSpace(body->getCPBody());
            PhysicsWorld* expected = body->isEnabled() ? body->getWorld() : nullptr;
            ASSERT_EQ(space ? cpSpaceGetUserData(space) : nullptr, static_cast<void*>(expected));
            for (PhysicsShape* shape : body->getShapes())
                for (cpShape* s : shape->getInfo()->getShapes()) {
                    ASSERT_EQ(cpShapeGetSpace(s), space);
                    ASSERT_EQ(cpShapeGetBody(s), body->getCPBody());
                }
            for (PhysicsJoint* joint : body->getJoints())
                for (cpConstraint* c : joint->getInfo()->getJoints()) {
                    cpSpace* in = cpConstraintGetSpace(c);
                    // A joint without a world, or switched off, must have no constraint in a
                    // space. An active one may be out of the space, but if it is in one, that must
                    // be its own world's.
                    if (!joint->getWorld() || !joint->isEnabled()) {
                        ASSERT_EQ(in, nullptr);
                    } else if (in) {
                        ASSERT_EQ(cpSpaceGetUserData(in), static_cast<void*>(joint->getWorld()));
                    }
                }
        }
    }

    // Nodes and scenes are kept from the previous run, so what a seed does also depends on the
    // seeds run before it.
    void run(unsigned seed, int frames) {
        random.seed(seed);
        for (int i = 0; i < 12; ++i) {
            inCallbacks = false;
            randomOperation();
        }
        for (int frame = 0; frame < frames; ++frame) {
            inCallbacks = false;
            for (int i = chance(6); i > 0; --i) randomOperation();
            inCallbacks = true;
            for (Scene* scene : scenes) scene->update(1.0f / 60);
            // Drain what the callbacks queued, with nothing new queued meanwhile.
            inCallbacks = false;
            // Three passes over both worlds, so that a change one world's update leaves for the
            // other still gets a turn.
            for (int pass = 0; pass < 3; ++pass)
                for (Scene* scene : scenes) scene->getPhysicsWorld()->update(0);
            checkSpaces();
            if (HasFatalFailure()) {
                ADD_FAILURE() << "seed " << seed << " frame " << frame;
                return;
            }
            // Autoreleased objects go now, so the next frame works only with what is really owned.
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }

    Scene* scenes[2] = {nullptr, nullptr};
    std::vector<Node*> nodes;
    EventDispatcher* dispatcher = nullptr;
    EventListenerPhysicsContact* listener = nullptr;
    std::mt19937 random;
    bool inCallbacks = false;
    bool wasEnabled = false;
    int depth = 0;
    int operations = 0;
    int contacts = 0;
    int callbackOperations = 0;
};

TEST_F(PhysicsSequenceTest, RandomSequencesKeepTheSpacesConsistent) {
    for (unsigned seed : {1u, 7u, 42u}) run(seed, 600);
    // More seeds on request (STAGE_PHYSICS_SEEDS=n), for hunting.
    if (const char* more = getenv("STAGE_PHYSICS_SEEDS"))
        for (unsigned seed = 100; seed < 100u + unsigned(atoi(more)); ++seed) run(seed, 600);
    // These floors show that the sequences did real work. Each frame draws 2.5 outside operations
    // on average, so 1800 frames give about 4500 before any callback adds to them.
    EXPECT_GT(operations, 3000);
    EXPECT_GT(contacts, 80);
    EXPECT_GT(callbackOperations, 400);
}

}  // namespace
}  // namespace stage::test
