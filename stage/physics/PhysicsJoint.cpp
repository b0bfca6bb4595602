/*
 * Builds the engine's joints on top of Chipmunk constraints and keeps them registered with the two
 * bodies they connect. Each construct goes through constructJoint, which allocates the joint and
 * runs its init; that init checks the numbers, calls the base init to enter the joint in both
 * bodies' lists, then creates the constraint and stores it in _info. Any failure deletes the
 * joint, and the destructor undoes the registration. Later getters and setters work directly on
 * the first stored constraint, so the library holds the only copy of each parameter. Most setters
 * end in wake, so that sleeping bodies react to the change.
 */
#include "stage/physics/PhysicsJoint.h"

#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsHelper.h"
#include "stage/physics/PhysicsJointInfo.h"
#include "stage/physics/PhysicsLiveObjects.h"
#include "stage/physics/PhysicsWorld.h"
#include "stage/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace stage {

namespace {

// Allocates a joint and runs its init (given as a callable with access to it).
template <class T, class Init>
T* constructJoint(Init init) {
    // Allocation does not throw, so running out of memory gives null like a failed init does.
    // Deleting after a failure is harmless at any stage: a null joint is ignored, and a half-built
    // one is taken off whatever lists it had reached.
    T* joint = new (std::nothrow) T();
    if (joint && init(joint)) return joint;
    delete joint;
    return nullptr;
}

// Widens the engine's floats to the library's vector type; jointPoint narrows them again, so a
// value read back has float precision.
cpVect jointVect(const Vec2& p) { return PhysicsHelper::point2cpv(p); }
Vec2 jointPoint(cpVect v) { return PhysicsHelper::cpv2point(v); }

// True when no value is NaN or infinite. PHYSICS_INFINITY therefore fails this test and cannot be
// used as a limit, stiffness or similar setting.
bool finiteAll(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

// Registered from construction on, before init has run, so that the drop in the destructor has its
// counterpart even for a joint whose init fails.
PhysicsJoint::PhysicsJoint() { PhysicsLiveObjects<PhysicsJoint>::add(this); }

// Looks the address up among the joints that the constructor added and the destructor has not yet
// dropped, so a caller can check an old pointer before using it as a joint.
PhysicsJoint* PhysicsJoint::fromLiveAddress(const void* address) {
    return PhysicsLiveObjects<PhysicsJoint>::find(address);
}

PhysicsJoint::~PhysicsJoint() {
    // Dropped first, so that fromLiveAddress no longer finds the joint while the rest of it is
    // being taken down.
    PhysicsLiveObjects<PhysicsJoint>::drop(this);
    // Taken off the bodies' lists too, so that no body keeps a dangling joint.
    if (_bodyA) _bodyA->removeJoint(this);
    if (_bodyB) _bodyB->removeJoint(this);
}

// The shared first half of every joint's init. Missing bodies and a body joined to itself are
// refused before anything is changed, which leaves both body pointers null for the destructor to
// skip. Once it succeeds, both bodies list the joint, and a later failure in the derived init
// relies on the destructor to take it off again.
bool PhysicsJoint::init(PhysicsBody* a, PhysicsBody* b) {
    if (!a || !b || a == b) return false;
    _info = std::make_unique<PhysicsJointInfo>(this);
    _bodyA = a;
    _bodyB = b;
    a->_joints.push_back(this);
    b->_joints.push_back(this);
    return true;
}

// Needs at least one stored constraint. That holds for any joint returned by construct, since an
// init succeeds only after adding one. For the fixed joint, the only one with two, this is the
// pivot.
cpConstraint* PhysicsJoint::first() const { return _info->getJoints().front(); }

// The library does not simulate sleeping bodies, so a changed parameter would have no visible
// effect until something else woke them.
void PhysicsJoint::wake() const {
    chipmunk_library::cpBodyActivate(_bodyA->getCPBody());
    chipmunk_library::cpBodyActivate(_bodyB->getCPBody());
}

void PhysicsJoint::setEnable(bool enable) {
    // Repeating the current state must not reach the world, or the joint would be added or removed
    // twice.
    if (_enable == enable) return;
    _enable = enable;
    // Outside a world only the flag is kept; there is nothing to add to or remove from.
    if (!_world) return;
    if (enable) _world->addJointOrDelay(this);
    else _world->removeJointOrDelay(this);
}

void PhysicsJoint::removeFormWorld() {
    // The false asks for removal only and the joint lives on; destroy passes true instead.
    if (_world) _world->removeJoint(this, false);
}

void PhysicsJoint::destroy(PhysicsJoint* joint) {
    if (!joint) return;
    if (PhysicsWorld* world = joint->getWorld()) {
        // With true the world takes over the deletion, hence the return: deleting here as well
        // would free the joint twice. Only a joint outside any world is deleted directly.
        world->removeJoint(joint, true);
        return;
    }
    delete joint;
}

void PhysicsJoint::setMaxForce(float force) {
    // Written as a negated comparison so that NaN is refused along with negative values; a plain
    // force < 0 would let NaN through. Infinity passes and means no limit.
    if (!(force >= 0)) return;
    for (cpConstraint* constraint : _info->getJoints()) chipmunk_library::cpConstraintSetMaxForce(constraint, force);
}

// The first constraint can speak for all of them because setMaxForce gives each the same value.
float PhysicsJoint::getMaxForce() const { return static_cast<float>(chipmunk_library::cpConstraintGetMaxForce(first())); }

// ---- fixed ----

PhysicsJointFixed* PhysicsJointFixed::construct(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& anchr) {
    return constructJoint<PhysicsJointFixed>([&](PhysicsJointFixed* j) { return j->init(bodyA, bodyB, anchr); });
}

bool PhysicsJointFixed::init(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr) {
    // The base init also rejects null bodies, but it runs later, and the nodes are already asked
    // for here. Both bodies need a node because both nodes are moved to the anchor.
    if (!a || !b || !a->getNode() || !b->getNode() || !PhysicsHelper::isFinite(anchr)) return false;
    if (!PhysicsJoint::init(a, b)) return false;
    a->getNode()->setPosition(anchr);
    b->getNode()->setPosition(anchr);
    // The pivot takes a world point and works out a local anchor on each body from it. It holds
    // the bodies together at that point but leaves them free to turn.
    cpConstraint* pivot = chipmunk_library::cpPivotJointNew(a->getCPBody(), b->getCPBody(), jointVect(anchr));
    if (!pivot) return false;
    _info->add(pivot);
    // Phase 0 and ratio 1 keep the two angles equal, which takes away the turning the pivot still
    // allows. Together the two constraints make the bodies move as one.
    cpConstraint* gear = chipmunk_library::cpGearJointNew(a->getCPBody(), b->getCPBody(), 0, 1);
    if (!gear) return false;
    _info->add(gear);
    // Both bodies are placed at the same point, where colliding shapes would push them apart
    // against the joint.
    _collisionEnable = false;
    return true;
}

// ---- pin ----

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& anchr) {
    return constructJoint<PhysicsJointPin>([&](PhysicsJointPin* j) { return j->init(bodyA, bodyB, anchr); });
}

bool PhysicsJointPin::init(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr) {
    if (!PhysicsHelper::isFinite(anchr) || !PhysicsJoint::init(a, b)) return false;
    // This joint uses the library's pivot constraint, while the library's pin constraint serves
    // PhysicsJointDistance. The anchor is a single world point, unlike the per-body local anchors
    // of the other joints.
    cpConstraint* pivot = chipmunk_library::cpPivotJointNew(a->getCPBody(), b->getCPBody(), jointVect(anchr));
    if (!pivot) return false;
    _info->add(pivot);
    return true;
}

// ---- limit ----

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& anchr1,
                                                const Vec2& anchr2) {
    // Tested here because the bodies are used for the distance before init gets to check them.
    if (!bodyA || !bodyB) return nullptr;
    // The present distance becomes the maximum and 0 the minimum, like a rope that is just taut.
    // Anchors at world (0, 0) and (3, 4) give a range of 0 to 5.
    return construct(bodyA, bodyB, anchr1, anchr2, 0,
                     bodyA->local2World(anchr1).distance(bodyB->local2World(anchr2)));
}

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& anchr1,
                                                const Vec2& anchr2, float min, float max) {
    return constructJoint<PhysicsJointLimit>(
        [&](PhysicsJointLimit* j) { return j->init(bodyA, bodyB, anchr1, anchr2, min, max); });
}

bool PhysicsJointLimit::init(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2, float min,
                             float max) {
    // The numbers are checked before the base init, so a bad argument is turned down without the
    // joint ever entering the bodies' lists.
    if (!PhysicsHelper::isFinite(anchr1) || !PhysicsHelper::isFinite(anchr2) || !finiteAll({min, max})) return false;
    if (!PhysicsJoint::init(a, b)) return false;
    cpConstraint* slide =
        chipmunk_library::cpSlideJointNew(a->getCPBody(), b->getCPBody(), jointVect(anchr1), jointVect(anchr2), min, max);
    if (!slide) return false;
    _info->add(slide);
    return true;
}

Vec2 PhysicsJointLimit::getAnchr1() const { return jointPoint(chipmunk_library::cpSlideJointGetAnchorA(first())); }
// A value that is not finite is ignored without notice and the old one stays, as in the other
// setters of this kind. The anchor is in the first body's local space, anchr2 in the second's.
void PhysicsJointLimit::setAnchr1(const Vec2& anchr1) {
    if (!PhysicsHelper::isFinite(anchr1)) return;
    chipmunk_library::cpSlideJointSetAnchorA(first(), jointVect(anchr1));
    wake();
}
Vec2 PhysicsJointLimit::getAnchr2() const { return jointPoint(chipmunk_library::cpSlideJointGetAnchorB(first())); }
void PhysicsJointLimit::setAnchr2(const Vec2& anchr2) {
    if (!PhysicsHelper::isFinite(anchr2)) return;
    chipmunk_library::cpSlideJointSetAnchorB(first(), jointVect(anchr2));
    wake();
}
float PhysicsJointLimit::getMin() const { return static_cast<float>(chipmunk_library::cpSlideJointGetMin(first())); }
void PhysicsJointLimit::setMin(float min) {
    if (!std::isfinite(min)) return;
    chipmunk_library::cpSlideJointSetMin(first(), min);
    wake();
}
float PhysicsJointLimit::getMax() const { return static_cast<float>(chipmunk_library::cpSlideJointGetMax(first())); }
void PhysicsJointLimit::setMax(float max) {
    if (!std::isfinite(max)) return;
    chipmunk_library::cpSlideJointSetMax(first(), max);
    wake();
}

// ---- distance ----

PhysicsJointDistance* PhysicsJointDistance::construct(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& anchr1,
                                                      const Vec2& anchr2) {
    return constructJoint<PhysicsJointDistance>(
        [&](PhysicsJointDistance* j) { return j->init(bodyA, bodyB, anchr1, anchr2); });
}

bool PhysicsJointDistance::init(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2) {
    if (!PhysicsHelper::isFinite(anchr1) || !PhysicsHelper::isFinite(anchr2)) return false;
    if (!PhysicsJoint::init(a, b)) return false;
    // No length is passed: the library takes the distance between the two anchors at this moment,
    // and setDistance can change it later.
    cpConstraint* pin = chipmunk_library::cpPinJointNew(a->getCPBody(), b->getCPBody(), jointVect(anchr1), jointVect(anchr2));
    if (!pin) return false;
    _info->add(pin);
    return true;
}

float PhysicsJointDistance::getDistance() const { return static_cast<float>(chipmunk_library::cpPinJointGetDist(first())); }
void PhysicsJointDistance::setDistance(float distance) {
    if (!std::isfinite(distance)) return;
    chipmunk_library::cpPinJointSetDist(first(), distance);
    wake();
}

// ---- spring ----

PhysicsJointSpring* PhysicsJointSpring::construct(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& anchr1,
                                                  const Vec2& anchr2, float stiffness, float damping) {
    return constructJoint<PhysicsJointSpring>(
        [&](PhysicsJointSpring* j) { return j->init(bodyA, bodyB, anchr1, anchr2, stiffness, damping); });
}

bool PhysicsJointSpring::init(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2,
                              float stiffness, float damping) {
    if (!PhysicsHelper::isFinite(anchr1) || !PhysicsHelper::isFinite(anchr2) || !finiteAll({stiffness, damping}))
        return false;
    if (!PhysicsJoint::init(a, b)) return false;
    // Measured in world space between the anchors as they are now, so the spring starts without
    // pulling or pushing. It must follow the base init, which has ruled out null bodies.
    const float restLength = a->local2World(anchr1).distance(b->local2World(anchr2));
    cpConstraint* spring = chipmunk_library::cpDampedSpringNew(a->getCPBody(), b->getCPBody(), jointVect(anchr1), jointVect(anchr2),
                                             restLength, stiffness, damping);
    if (!spring) return false;
    _info->add(spring);
    return true;
}

Vec2 PhysicsJointSpring::getAnchr1() const { return jointPoint(chipmunk_library::cpDampedSpringGetAnchorA(first())); }
void PhysicsJointSpring::setAnchr1(const Vec2& anchr1) {
    if (!PhysicsHelper::isFinite(anchr1)) return;
    chipmunk_library::cpDampedSpringSetAnchorA(first(), jointVect(anchr1));
    wake();
}
Vec2 PhysicsJointSpring::getAnchr2() const { return jointPoint(chipmunk_library::cpDampedSpringGetAnchorB(first())); }
void PhysicsJointSpring::setAnchr2(const Vec2& anchr2) {
    if (!PhysicsHelper::isFinite(anchr2)) return;
    chipmunk_library::cpDampedSpringSetAnchorB(first(), jointVect(anchr2));
    wake();
}
float PhysicsJointSpring::getRestLength() const { return static_cast<float>(chipmunk_library::cpDampedSpringGetRestLength(first())); }
void PhysicsJointSpring::setRestLength(float restLength) {
    if (!std::isfinite(restLength)) return;
    chipmunk_library::cpDampedSpringSetRestLength(first(), restLength);
    wake();
}
float PhysicsJointSpring::getStiffness() const { return static_cast<float>(chipmunk_library::cpDampedSpringGetStiffness(first())); }
void PhysicsJointSpring::setStiffness(float stiffness) {
    if (!std::isfinite(stiffness)) return;
    chipmunk_library::cpDampedSpringSetStiffness(first(), stiffness);
    wake();
}
float PhysicsJointSpring::getDamping() const { return static_cast<float>(chipmunk_library::cpDampedSpringGetDamping(first())); }
void PhysicsJointSpring::setDamping(float damping) {
    if (!std::isfinite(damping)) return;
    chipmunk_library::cpDampedSpringSetDamping(first(), damping);
    wake();
}

// ---- groove ----

PhysicsJointGroove* PhysicsJointGroove::construct(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& grooveA,
                                                  const Vec2& grooveB, const Vec2& anchr2) {
    return constructJoint<PhysicsJointGroove>(
        [&](PhysicsJointGroove* j) { return j->init(bodyA, bodyB, grooveA, grooveB, anchr2); });
}

bool PhysicsJointGroove::init(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA, const Vec2& grooveB,
                              const Vec2& anchr2) {
    if (!PhysicsHelper::isFinite(grooveA) || !PhysicsHelper::isFinite(grooveB) || !PhysicsHelper::isFinite(anchr2))
        return false;
    if (!PhysicsJoint::init(a, b)) return false;
    cpConstraint* groove =
        chipmunk_library::cpGrooveJointNew(a->getCPBody(), b->getCPBody(), jointVect(grooveA), jointVect(grooveB), jointVect(anchr2));
    if (!groove) return false;
    _info->add(groove);
    return true;
}

Vec2 PhysicsJointGroove::getGrooveA() const { return jointPoint(chipmunk_library::cpGrooveJointGetGrooveA(first())); }
void PhysicsJointGroove::setGrooveA(const Vec2& grooveA) {
    if (PhysicsHelper::isFinite(grooveA)) chipmunk_library::cpGrooveJointSetGrooveA(first(), jointVect(grooveA));
}
Vec2 PhysicsJointGroove::getGrooveB() const { return jointPoint(chipmunk_library::cpGrooveJointGetGrooveB(first())); }
void PhysicsJointGroove::setGrooveB(const Vec2& grooveB) {
    if (PhysicsHelper::isFinite(grooveB)) chipmunk_library::cpGrooveJointSetGrooveB(first(), jointVect(grooveB));
}
Vec2 PhysicsJointGroove::getAnchr2() const { return jointPoint(chipmunk_library::cpGrooveJointGetAnchorB(first())); }
void PhysicsJointGroove::setAnchr2(const Vec2& anchr2) {
    if (!PhysicsHelper::isFinite(anchr2)) return;
    chipmunk_library::cpGrooveJointSetAnchorB(first(), jointVect(anchr2));
    wake();
}

// ---- rotary spring ----

PhysicsJointRotarySpring* PhysicsJointRotarySpring::construct(PhysicsBody* bodyA, PhysicsBody* bodyB, float stiffness,
                                                              float damping) {
    return constructJoint<PhysicsJointRotarySpring>(
        [&](PhysicsJointRotarySpring* j) { return j->init(bodyA, bodyB, stiffness, damping); });
}

bool PhysicsJointRotarySpring::init(PhysicsBody* a, PhysicsBody* b, float stiffness, float damping) {
    if (!finiteAll({stiffness, damping}) || !PhysicsJoint::init(a, b)) return false;
    // In the library's own units (radians, counter-clockwise), like every later rest
    // angle, and its own sense: the spring measures a's angle less b's.
    const cpFloat restAngle = chipmunk_library::cpBodyGetAngle(a->getCPBody()) - chipmunk_library::cpBodyGetAngle(b->getCPBody());
    // Starting from the present difference means no torque at first: with a at 0.5 and b at 0.2
    // radians, the rest angle is 0.3.
    cpConstraint* spring = chipmunk_library::cpDampedRotarySpringNew(a->getCPBody(), b->getCPBody(), restAngle, stiffness, damping);
    if (!spring) return false;
    _info->add(spring);
    return true;
}

float PhysicsJointRotarySpring::getRestAngle() const {
    return static_cast<float>(chipmunk_library::cpDampedRotarySpringGetRestAngle(first()));
}
// Takes radians, counter-clockwise, unlike the engine's node rotations, and is passed on without
// conversion.
void PhysicsJointRotarySpring::setRestAngle(float restAngle) {
    if (!std::isfinite(restAngle)) return;
    chipmunk_library::cpDampedRotarySpringSetRestAngle(first(), restAngle);
    wake();
}
float PhysicsJointRotarySpring::getStiffness() const {
    return static_cast<float>(chipmunk_library::cpDampedRotarySpringGetStiffness(first()));
}
void PhysicsJointRotarySpring::setStiffness(float stiffness) {
    if (!std::isfinite(stiffness)) return;
    chipmunk_library::cpDampedRotarySpringSetStiffness(first(), stiffness);
    wake();
}
float PhysicsJointRotarySpring::getDamping() const {
    return static_cast<float>(chipmunk_library::cpDampedRotarySpringGetDamping(first()));
}
void PhysicsJointRotarySpring::setDamping(float damping) {
    if (!std::isfinite(damping)) return;
    chipmunk_library::cpDampedRotarySpringSetDamping(first(), damping);
    wake();
}

// ---- rotary limit ----

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* bodyA, PhysicsBody* bodyB, float min,
                                                            float max) {
    return constructJoint<PhysicsJointRotaryLimit>(
        [&](PhysicsJointRotaryLimit* j) { return j->init(bodyA, bodyB, min, max); });
}

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* bodyA, PhysicsBody* bodyB) {
    // A range from 0 to 0 leaves no play, so the joint holds both bodies at the same angle until
    // setMin or setMax widens it.
    return construct(bodyA, bodyB, 0, 0);
}

bool PhysicsJointRotaryLimit::init(PhysicsBody* a, PhysicsBody* b, float min, float max) {
    if (!finiteAll({min, max}) || !PhysicsJoint::init(a, b)) return false;
    // The limits are radians and apply to b's angle less a's, the opposite sense to the rotary
    // spring's rest angle.
    cpConstraint* limit = chipmunk_library::cpRotaryLimitJointNew(a->getCPBody(), b->getCPBody(), min, max);
    if (!limit) return false;
    _info->add(limit);
    return true;
}

float PhysicsJointRotaryLimit::getMin() const { return static_cast<float>(chipmunk_library::cpRotaryLimitJointGetMin(first())); }
void PhysicsJointRotaryLimit::setMin(float min) {
    if (!std::isfinite(min)) return;
    chipmunk_library::cpRotaryLimitJointSetMin(first(), min);
    wake();
}
float PhysicsJointRotaryLimit::getMax() const { return static_cast<float>(chipmunk_library::cpRotaryLimitJointGetMax(first())); }
void PhysicsJointRotaryLimit::setMax(float max) {
    if (!std::isfinite(max)) return;
    chipmunk_library::cpRotaryLimitJointSetMax(first(), max);
    wake();
}

// ---- ratchet ----

PhysicsJointRatchet* PhysicsJointRatchet::construct(PhysicsBody* bodyA, PhysicsBody* bodyB, float phase,
                                                    float ratchet) {
    return constructJoint<PhysicsJointRatchet>(
        [&](PhysicsJointRatchet* j) { return j->init(bodyA, bodyB, phase, ratchet); });
}

bool PhysicsJointRatchet::init(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet) {
    if (!finiteAll({phase, ratchet}) || !PhysicsJoint::init(a, b)) return false;
    // Both values are radians: ratchet is the step between two catches and phase shifts where the
    // catches lie. The joint lets the bodies turn one way and stops them from turning back past
    // the last catch.
    cpConstraint* joint = chipmunk_library::cpRatchetJointNew(a->getCPBody(), b->getCPBody(), phase, ratchet);
    if (!joint) return false;
    _info->add(joint);
    return true;
}

float PhysicsJointRatchet::getAngle() const { return static_cast<float>(chipmunk_library::cpRatchetJointGetAngle(first())); }
void PhysicsJointRatchet::setAngle(float angle) {
    if (!std::isfinite(angle)) return;
    chipmunk_library::cpRatchetJointSetAngle(first(), angle);
    wake();
}
float PhysicsJointRatchet::getPhase() const { return static_cast<float>(chipmunk_library::cpRatchetJointGetPhase(first())); }
void PhysicsJointRatchet::setPhase(float phase) {
    if (!std::isfinite(phase)) return;
    chipmunk_library::cpRatchetJointSetPhase(first(), phase);
    wake();
}
float PhysicsJointRatchet::getRatchet() const { return static_cast<float>(chipmunk_library::cpRatchetJointGetRatchet(first())); }
void PhysicsJointRatchet::setRatchet(float ratchet) {
    if (!std::isfinite(ratchet)) return;
    chipmunk_library::cpRatchetJointSetRatchet(first(), ratchet);
    wake();
}

// ---- gear ----

PhysicsJointGear* PhysicsJointGear::construct(PhysicsBody* bodyA, PhysicsBody* bodyB, float phase, float ratio) {
    return constructJoint<PhysicsJointGear>([&](PhysicsJointGear* j) { return j->init(bodyA, bodyB, phase, ratio); });
}

bool PhysicsJointGear::init(PhysicsBody* a, PhysicsBody* b, float phase, float ratio) {
    // The library divides by the ratio.
    if (!finiteAll({phase, ratio}) || ratio == 0 || !PhysicsJoint::init(a, b)) return false;
    // Keeps b's angle times the ratio, less a's angle, equal to the phase. With ratio 2 and phase
    // 0, b at 0.5 radians goes with a at 1.
    cpConstraint* gear = chipmunk_library::cpGearJointNew(a->getCPBody(), b->getCPBody(), phase, ratio);
    if (!gear) return false;
    _info->add(gear);
    return true;
}

float PhysicsJointGear::getPhase() const { return static_cast<float>(chipmunk_library::cpGearJointGetPhase(first())); }
void PhysicsJointGear::setPhase(float phase) {
    if (!std::isfinite(phase)) return;
    chipmunk_library::cpGearJointSetPhase(first(), phase);
    wake();
}
float PhysicsJointGear::getRatio() const { return static_cast<float>(chipmunk_library::cpGearJointGetRatio(first())); }
void PhysicsJointGear::setRatio(float ratio) {
    // Zero is refused here for the same reason as in init, and the old ratio stays in force.
    if (std::isfinite(ratio) && ratio != 0) chipmunk_library::cpGearJointSetRatio(first(), ratio);
}

// ---- motor ----

PhysicsJointMotor* PhysicsJointMotor::construct(PhysicsBody* bodyA, PhysicsBody* bodyB, float rate) {
    return constructJoint<PhysicsJointMotor>([&](PhysicsJointMotor* j) { return j->init(bodyA, bodyB, rate); });
}

bool PhysicsJointMotor::init(PhysicsBody* a, PhysicsBody* b, float rate) {
    if (!std::isfinite(rate) || !PhysicsJoint::init(a, b)) return false;
    // The rate is the relative turning speed the motor works towards, in radians per second. Zero
    // is accepted and makes it resist any relative turning, as far as the maximum force allows.
    cpConstraint* motor = chipmunk_library::cpSimpleMotorNew(a->getCPBody(), b->getCPBody(), rate);
    if (!motor) return false;
    _info->add(motor);
    return true;
}

float PhysicsJointMotor::getRate() const { return static_cast<float>(chipmunk_library::cpSimpleMotorGetRate(first())); }
void PhysicsJointMotor::setRate(float rate) {
    if (!std::isfinite(rate)) return;
    chipmunk_library::cpSimpleMotorSetRate(first(), rate);
    wake();
}

}  // namespace stage
