/*
 * Declares a joint base class and one subclass for each kind of link between two bodies. A caller
 * gets a joint from the static construct of the kind it wants; the protected init behind it has
 * the same parameters, filled in where construct has a shorter form. The base holds what the kinds
 * share: the two bodies, the world, the flags and the PhysicsJointInfo that owns the library
 * constraints. The subclasses declare accessors but no fields, so parameters such as a rest length
 * or a rate have no copy in these classes beside the library constraint.
 */
#pragma once

#include "stage/foundation/math/Vec2.h"

#include "stage/physics/ChipmunkLibrary.h"

#include <memory>

namespace stage {

class PhysicsBody;
class PhysicsJointInfo;
class PhysicsWorld;

// Ties two bodies together through one or two library constraints. `construct` gives a
// joint its caller owns; once in a world the world deletes it (or destroy() does, or the
// destructor of a body that still lists it). Angles, phases and rates are radians,
// counter-clockwise.
class PhysicsJoint {
public:
    // Virtual because joints are handled and deleted through the base pointer, as in destroy().
    virtual ~PhysicsJoint();
    // A joint is known by its address, in its bodies' lists and in fromLiveAddress(), and owns its
    // constraints through _info, so a copy could not stand in for it.
    PhysicsJoint(const PhysicsJoint&) = delete;
    PhysicsJoint& operator=(const PhysicsJoint&) = delete;

    PhysicsBody* getBodyA() const { return _bodyA; }
    PhysicsBody* getBodyB() const { return _bodyB; }
    PhysicsWorld* getWorld() const { return _world; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

    void setEnable(bool enable);
    bool isEnabled() const { return _enable; }
    // False: the two bodies never collide with each other.
    void setCollisionEnable(bool enable) { _collisionEnable = enable; }
    // The setter stores the flag and does nothing else, so code that decides on a contact between
    // the pair has to read the flag at that moment.
    bool isCollisionEnabled() const { return _collisionEnable; }
    // Out of its world; the joint survives, still listed on its bodies.
    void removeFormWorld();
    static void destroy(PhysicsJoint* joint);
    // The joint at address while it exists, else null. Values that outlive the joint
    // (a script's, which nothing clears) are tested here before use.
    static PhysicsJoint* fromLiveAddress(const void* address);

    void setMaxForce(float force);
    float getMaxForce() const;

    // Lent, not given: the joint keeps ownership, and the pointer dies with it.
    PhysicsJointInfo* getInfo() const { return _info.get(); }

protected:
    PhysicsJoint();
    // Not virtual. Every subclass declares an init with its own parameters, which hides this one,
    // so a subclass must name it as PhysicsJoint::init to reach it.
    bool init(PhysicsBody* a, PhysicsBody* b);
    cpConstraint* first() const;
    // Wakes both bodies after a parameter changed.
    void wake() const;

    // Plain pointers: holding them does not keep either body alive.
    PhysicsBody* _bodyA = nullptr;
    PhysicsBody* _bodyB = nullptr;
    PhysicsWorld* _world = nullptr;
    // PhysicsJointInfo is just declared in this header, and unique_ptr needs the full type to
    // delete it. The constructor and destructor of this class must therefore stay defined in a
    // source file that includes PhysicsJointInfo.h.
    std::unique_ptr<PhysicsJointInfo> _info;
    bool _enable = false;
    bool _collisionEnable = true;
    bool _destroyMark = false;
    int _tag = 0;
    // The world whose removal queue holds the joint (it may have moved on to another).
    PhysicsWorld* _removalQueuedIn = nullptr;

    // The body and the world keep the links and marks above up to date; there are no public
    // setters for them.
    friend class PhysicsBody;
    friend class PhysicsWorld;
};

class PhysicsJointFixed : public PhysicsJoint {
public:
    // Null unless both bodies have nodes.
    static PhysicsJointFixed* construct(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& anchr);

protected:
    bool init(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr);
};

class PhysicsJointPin : public PhysicsJoint {
public:
    // The anchor is in world coordinates.
    static PhysicsJointPin* construct(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& anchr);

protected:
    bool init(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr);
};

// Has one anchor for each body and a range from min to max. The construct without a range must
// supply both values itself, since init requires them.
class PhysicsJointLimit : public PhysicsJoint {
public:
    static PhysicsJointLimit* construct(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& anchr1, const Vec2& anchr2);
    static PhysicsJointLimit* construct(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& anchr1, const Vec2& anchr2,
                                        float min, float max);
    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& anchr1);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr2);
    float getMin() const;
    void setMin(float min);
    float getMax() const;
    void setMax(float max);

protected:
    bool init(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2, float min, float max);
};

// construct takes no distance, so the starting value is settled during init; use setDistance()
// afterwards for another one.
class PhysicsJointDistance : public PhysicsJoint {
public:
    static PhysicsJointDistance* construct(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& anchr1,
                                           const Vec2& anchr2);
    float getDistance() const;
    void setDistance(float distance);

protected:
    bool init(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);
};

// The rest length is not a construct argument either: stiffness and damping are given at the
// start, the length is changed through setRestLength().
class PhysicsJointSpring : public PhysicsJoint {
public:
    static PhysicsJointSpring* construct(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& anchr1, const Vec2& anchr2,
                                         float stiffness, float damping);
    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& anchr1);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr2);
    float getRestLength() const;
    void setRestLength(float restLength);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);

protected:
    bool init(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2, float stiffness,
              float damping);
};

// grooveA and grooveB are the two ends of one groove, not one point for each body; anchr2 is the
// point that slides along it.
class PhysicsJointGroove : public PhysicsJoint {
public:
    static PhysicsJointGroove* construct(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& grooveA,
                                         const Vec2& grooveB, const Vec2& anchr2);
    Vec2 getGrooveA() const;
    void setGrooveA(const Vec2& grooveA);
    Vec2 getGrooveB() const;
    void setGrooveB(const Vec2& grooveB);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr2);

protected:
    bool init(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA, const Vec2& grooveB, const Vec2& anchr2);
};

// Works on the angle between the bodies, hence no anchors. The rest angle is set after construct.
class PhysicsJointRotarySpring : public PhysicsJoint {
public:
    static PhysicsJointRotarySpring* construct(PhysicsBody* bodyA, PhysicsBody* bodyB, float stiffness, float damping);
    float getRestAngle() const;
    void setRestAngle(float restAngle);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);

protected:
    bool init(PhysicsBody* a, PhysicsBody* b, float stiffness, float damping);
};

// A quarter turn either way is min -1.5708 and max 1.5708. The shorter construct has to choose the
// range itself.
class PhysicsJointRotaryLimit : public PhysicsJoint {
public:
    static PhysicsJointRotaryLimit* construct(PhysicsBody* bodyA, PhysicsBody* bodyB, float min, float max);
    static PhysicsJointRotaryLimit* construct(PhysicsBody* bodyA, PhysicsBody* bodyB);
    float getMin() const;
    void setMin(float min);
    float getMax() const;
    void setMax(float max);

protected:
    bool init(PhysicsBody* a, PhysicsBody* b, float min, float max);
};

// ratchet is the angle between two clicks and phase shifts where they fall: twelve clicks a turn
// need a ratchet of 0.5236.
class PhysicsJointRatchet : public PhysicsJoint {
public:
    static PhysicsJointRatchet* construct(PhysicsBody* bodyA, PhysicsBody* bodyB, float phase, float ratchet);
    float getAngle() const;
    void setAngle(float angle);
    float getPhase() const;
    void setPhase(float phase);
    float getRatchet() const;
    void setRatchet(float ratchet);

protected:
    bool init(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet);
};

// phase is an angle, but ratio is a plain factor between the two rotations and has no unit.
class PhysicsJointGear : public PhysicsJoint {
public:
    static PhysicsJointGear* construct(PhysicsBody* bodyA, PhysicsBody* bodyB, float phase, float ratio);
    float getPhase() const;
    void setPhase(float phase);
    float getRatio() const;
    void setRatio(float ratio);

protected:
    bool init(PhysicsBody* a, PhysicsBody* b, float phase, float ratio);
};

// One full turn a second is a rate of 6.2832.
class PhysicsJointMotor : public PhysicsJoint {
public:
    static PhysicsJointMotor* construct(PhysicsBody* bodyA, PhysicsBody* bodyB, float rate);
    float getRate() const;
    void setRate(float rate);

protected:
    bool init(PhysicsBody* a, PhysicsBody* b, float rate);
};

}  // namespace stage
