/*
 * Wraps one Chipmunk body and holds the mass, moment, flags, forces and shapes that decide how it
 * behaves. applyLibraryState carries mass, moment and type to the library, or asks the world to do
 * it later while the space is locked. During a step the library calls velocityUpdate, which adds
 * the stored forces, the gravity switch and the speed limits; after it, update copies the
 * placement to the node and applies damping. Shapes enter and leave the space through
 * PhysicsWorld::syncShape. Many methods use the library body without a check, so init must have
 * succeeded first.
 */
#include "stage/physics/PhysicsBody.h"

#include "stage/physics/PhysicsBodyInfo.h"
#include "stage/physics/PhysicsJoint.h"
#include "stage/physics/PhysicsShapeInfo.h"
#include "stage/physics/PhysicsWorld.h"
#include "stage/scene/Scene.h"

#include <algorithm>
#include <new>

namespace stage {

namespace {

// Stand in while no usable value is known: addMass and addMoment return to them when a sum would
// not be positive.
constexpr float kDefaultBodyMass = 1.0f;
constexpr float kDefaultBodyMoment = 200.0f;

// A null shape adds nothing, and the body is still returned.
PhysicsBody* withShape(PhysicsBody* body, PhysicsShape* shape) {
    if (body) body->addShape(shape);
    return body;
}

// The shape goes in while the body is still dynamic; turning static afterwards moves the library
// body to its static type.
PhysicsBody* asStaticEdge(PhysicsBody* body, PhysicsShape* shape) {
    if (!withShape(body, shape)) return nullptr;
    body->setDynamic(false);
    return body;
}

}  // namespace

PhysicsBody::PhysicsBody() = default;

PhysicsBody* PhysicsBody::create() {
    PhysicsBody* body = new (std::nothrow) PhysicsBody();
    if (body && body->init()) {
        body->autorelease();
        return body;
    }
    delete body;
    return nullptr;
}

// A mass that setMass refuses, such as 0 or NaN, leaves the body with its default mass.
PhysicsBody* PhysicsBody::create(float mass) {
    PhysicsBody* body = create();
    if (body) body->setMass(mass);
    return body;
}

PhysicsBody* PhysicsBody::create(float mass, float moment) {
    PhysicsBody* body = create(mass);
    if (body) body->setMoment(moment);
    return body;
}

PhysicsBody* PhysicsBody::createCircle(float radius, const PhysicsMaterial& material, const Vec2& offset) {
    return withShape(create(), PhysicsShapeCircle::create(radius, material, offset));
}

PhysicsBody* PhysicsBody::createBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
    return withShape(create(), PhysicsShapeBox::create(size, material, offset));
}

PhysicsBody* PhysicsBody::createPolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                        const Vec2& offset) {
    return withShape(create(), PhysicsShapePolygon::create(points, count, material, offset));
}

PhysicsBody* PhysicsBody::createEdgeSegment(const Vec2& pointA, const Vec2& pointB, const PhysicsMaterial& material,
                                            float border) {
    return asStaticEdge(create(), PhysicsShapeEdgeSegment::create(pointA, pointB, material, border));
}

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const PhysicsMaterial& material, float border,
                                        const Vec2& offset) {
    return asStaticEdge(create(), PhysicsShapeEdgeBox::create(size, material, border, offset));
}

PhysicsBody* PhysicsBody::createEdgePolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                            float border) {
    return asStaticEdge(create(), PhysicsShapeEdgePolygon::create(points, count, material, border));
}

PhysicsBody* PhysicsBody::createEdgeChain(const Vec2* points, int count, const PhysicsMaterial& material,
                                          float border) {
    return asStaticEdge(create(), PhysicsShapeEdgeChain::create(points, count, material, border));
}

// Fails when the library gives no body, and create then deletes this object.
bool PhysicsBody::init() {
    _info = std::make_unique<PhysicsBodyInfo>();
    cpBody* body = chipmunk_library::cpBodyNew(_mass, _moment);
    if (!body) return false;
    _info->setBody(body);
    // The way back from library callbacks to this object; the destructor clears it.
    chipmunk_library::cpBodySetUserData(body, this);
    chipmunk_library::cpBodySetVelocityUpdateFunc(body, &PhysicsBody::velocityUpdate);
    return true;
}

PhysicsBody::~PhysicsBody() {
    // A joint still listed by a world goes through the world, which keeps using it
    // otherwise; the rest are deleted here.
    PhysicsWorld* lockedWorld = nullptr;
    // A copy is walked because removeJoint changes _joints during the loop.
    const std::vector<PhysicsJoint*> joints = _joints;
    for (PhysicsJoint* joint : joints) {
        // Removing one joint may already have taken this one off the list; the pointer is then not
        // touched again.
        if (std::find(_joints.begin(), _joints.end(), joint) == _joints.end()) continue;
        if (PhysicsWorld* world = joint->getWorld()) {
            // A locked space keeps the joint's constraints until the world's next update,
            // and the library body they point at with them (this body cannot be kept).
            if (world->isLocked()) lockedWorld = world;
            // The joint is cut loose from this body before the world handles it, so that the world
            // finds no pointer to an object being destroyed.
            removeJoint(joint);
            if (joint->_bodyA == this) joint->_bodyA = nullptr;
            if (joint->_bodyB == this) joint->_bodyB = nullptr;
            world->removeJoint(joint, true);
        } else {
            // The other body has to forget the joint before it is deleted, or its list would keep
            // a dangling pointer.
            PhysicsBody* other = joint->getBodyA() == this ? joint->getBodyB() : joint->getBodyA();
            if (other) other->removeJoint(joint);
            removeJoint(joint);
            delete joint;
        }
    }
    _joints.clear();
    // The local vector keeps the shapes alive until the destructor ends, while the member is
    // already empty.
    const Vector<PhysicsShape*> shapes = std::move(_shapes);
    _shapes.clear();
    for (PhysicsShape* shape : shapes) {
        // The links are cleared by hand before the sync, so the shape no longer refers to this
        // body when the world looks at it.
        shape->_body = nullptr;
        shape->_info->setBody(nullptr);
        if (shape->_info->inSpace()) PhysicsWorld::syncShape(shape);
    }
    cpBody* body = getCPBody();
    if (!body) return;
    // A library body that outlives this object then takes the plain branch of velocityUpdate
    // instead of reaching a destroyed owner.
    chipmunk_library::cpBodySetUserData(body, nullptr);
    if (cpSpace* space = chipmunk_library::cpBodyGetSpace(body)) {
        // A locked space cannot give up a body, so the world is noted here and takes over the
        // library body below.
        if (chipmunk_library::cpSpaceIsLocked(space)) lockedWorld = static_cast<PhysicsWorld*>(chipmunk_library::cpSpaceGetUserData(space));
        else chipmunk_library::cpSpaceRemoveBody(space, body);
    }
    // Constraints still in a locked space point at the library body: the world frees it
    // once they are out.
    if (lockedWorld) lockedWorld->adoptLibraryBody(_info->release());
}

cpBody* PhysicsBody::getCPBody() const { return _info ? _info->getBody() : nullptr; }

// ---- shapes ----

PhysicsShape* PhysicsBody::addShape(PhysicsShape* shape, bool addMassAndMoment) {
    if (!shape) return nullptr;
    // Adding a shape twice changes nothing, so its mass and area are not counted twice.
    if (_shapes.contains(shape)) return shape;
    // Holds the shape across setBody until _shapes has a reference of its own.
    shape->retain();
    shape->setBody(this);
    if (addMassAndMoment) {
        // The area comes first because addMass computes the density from it: 50 units of mass on
        // an area of 100 give 0.5.
        _area += shape->getArea();
        addMass(shape->getMass());
        addMoment(shape->getMoment());
    }
    _shapes.pushBack(shape);
    shape->release();
    PhysicsWorld::syncShape(shape);
    // The body's group is passed on only to a shape without one; a shape that already has a group
    // keeps it.
    if (_group != 0 && shape->getGroup() == 0) shape->setGroup(_group);
    return shape;
}

void PhysicsBody::removeShape(PhysicsShape* shape, bool reduceMassAndMoment) {
    if (!shape || !_shapes.contains(shape)) return;
    if (reduceMassAndMoment) {
        // Undoes addShape in the same order, area before mass. An infinite mass cannot be taken
        // back, since addMass ignores minus infinity.
        _area -= shape->getArea();
        addMass(-shape->getMass());
        addMoment(-shape->getMoment());
    }
    // Cleared first, so that the shape does not call back into this body.
    shape->_body = nullptr;
    // Erasing may drop the last reference, so the shape is held until the end.
    shape->retain();
    shape->_info->setBody(nullptr);
    PhysicsWorld::syncShape(shape);
    _shapes.eraseObject(shape);
    shape->release();
}

void PhysicsBody::removeShape(int tag, bool reduceMassAndMoment) {
    if (PhysicsShape* shape = getShape(tag)) removeShape(shape, reduceMassAndMoment);
}

// Goes through removeShape for each one, so that the space, mass and moment follow; each pass
// shortens the list by one.
void PhysicsBody::removeAllShapes(bool reduceMassAndMoment) {
    while (!_shapes.empty()) removeShape(_shapes.back(), reduceMassAndMoment);
}

// With duplicate tags, the first one in the list wins.
PhysicsShape* PhysicsBody::getShape(int tag) const {
    for (PhysicsShape* shape : _shapes)
        if (shape->getTag() == tag) return shape;
    return nullptr;
}

// ---- library state ----

void PhysicsBody::applyLibraryState() {
    cpBody* body = getCPBody();
    cpSpace* space = chipmunk_library::cpBodyGetSpace(body);
    // A locked space is in the middle of a step and its bodies cannot change type, so the world is
    // asked to refresh this body later. Until then the library's type can lag behind _dynamic.
    if (space && chipmunk_library::cpSpaceIsLocked(space)) {
        if (auto* world = static_cast<PhysicsWorld*>(chipmunk_library::cpSpaceGetUserData(space))) world->refreshBodyLater(this);
        return;
    }
    // Not dynamic means static, whatever the mass. A dynamic body of infinite mass becomes
    // kinematic: it moves by its velocity but forces do not affect it.
    const cpBodyType wanted = !_dynamic                      ? CP_BODY_TYPE_STATIC
                              : _mass == PHYSICS_INFINITY ? CP_BODY_TYPE_KINEMATIC
                                                          : CP_BODY_TYPE_DYNAMIC;
    if (chipmunk_library::cpBodyGetType(body) != wanted) {
        // Waking puts the normal position function back; without that, a resting body turned
        // kinematic would never move.
        setResting(false);
        // The library drops the body's touching pairs on a type change without telling
        // their handlers: taking the shapes out first separates them properly.
        const Vector<PhysicsShape*> shapes = _shapes;  // listeners may change them
        if (space) {
            for (PhysicsShape* shape : shapes)
                for (cpShape* s : shape->_info->getShapes())
                    if (chipmunk_library::cpShapeGetSpace(s) == space) chipmunk_library::cpSpaceRemoveShape(space, s);
        }
        chipmunk_library::cpBodySetType(body, wanted);
        if (space) {
            // Puts the shapes back now that the type is right.
            for (PhysicsShape* shape : shapes) PhysicsWorld::syncShape(shape);
        }
    }
    if (wanted == CP_BODY_TYPE_DYNAMIC) {
        // Follows the type change because Chipmunk resets mass and moment when a body turns
        // dynamic, and it refuses a mass for the other types.
        chipmunk_library::cpBodySetMass(body, _mass);
        // An infinite moment is what stops rotation; _moment keeps the real value for when
        // rotation is enabled again.
        chipmunk_library::cpBodySetMoment(body, _rotationEnabled ? _moment : PHYSICS_INFINITY);
    }
}

// Chipmunk does not refresh the bounds of static shapes during a step, so after a move by hand
// queries and collisions would still use the old place.
void PhysicsBody::reindexIfStatic() {
    cpBody* body = getCPBody();
    cpSpace* space = chipmunk_library::cpBodyGetSpace(body);
    if (space && !chipmunk_library::cpSpaceIsLocked(space) && chipmunk_library::cpBodyGetType(body) == CP_BODY_TYPE_STATIC)
        chipmunk_library::cpSpaceReindexShapesForBody(space, body);
}

// Called by the library for each body during a step, in place of its own velocity integration.
void PhysicsBody::velocityUpdate(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    if (auto* self = static_cast<PhysicsBody*>(chipmunk_library::cpBodyGetUserData(body))) {
        // Velocities are cleared on each step, so that nothing gained from contacts builds up
        // while resting.
        if (self->_resting) {
            chipmunk_library::cpBodySetVelocity(body, cpvzero);
            chipmunk_library::cpBodySetAngularVelocity(body, 0);
            return;
        }
        // Chipmunk clears a body's force and torque after integrating. Adding the stored values on
        // each step is what makes applyForce act continuously until resetForces.
        if (self->_force.x != 0 || self->_force.y != 0) chipmunk_library::cpBodySetForce(body, cpvadd(chipmunk_library::cpBodyGetForce(body), self->_force));
        if (self->_torque != 0) chipmunk_library::cpBodySetTorque(body, chipmunk_library::cpBodyGetTorque(body) + self->_torque);
        // Changes only this call's copy of gravity; other bodies are not affected.
        if (!self->_gravityEnabled) gravity = cpvzero;
        chipmunk_library::cpBodyUpdateVelocity(body, gravity, damping, dt);
        if (self->_velocityLimit != PHYSICS_INFINITY) {
            const cpVect v = chipmunk_library::cpBodyGetVelocity(body);
            // Clamping keeps the direction: with a limit of 100, (300, 400) has length 500 and
            // becomes (60, 80).
            if (cpvlength(v) > self->_velocityLimit) chipmunk_library::cpBodySetVelocity(body, cpvclamp(v, self->_velocityLimit));
        }
        if (self->_angularVelocityLimit != PHYSICS_INFINITY) {
            const cpFloat w = chipmunk_library::cpBodyGetAngularVelocity(body);
            const cpFloat limit = self->_angularVelocityLimit;
            // The sign is kept: -9 with a limit of 4 becomes -4.
            if (std::abs(w) > limit) chipmunk_library::cpBodySetAngularVelocity(body, w < 0 ? -limit : limit);
        }
        return;
    }
    chipmunk_library::cpBodyUpdateVelocity(body, gravity, damping, dt);
}

// ---- mass and moment ----

void PhysicsBody::addMass(float mass) {
    // Neither could be summed: NaN would spread to every later total, and minus infinity is what
    // removing an infinitely heavy shape asks for.
    if (std::isnan(mass) || mass == -PHYSICS_INFINITY) return;
    const float oldMass = _mass;
    if (mass == PHYSICS_INFINITY) {
        _mass = PHYSICS_INFINITY;
        _density = PHYSICS_INFINITY;
        _massDefault = false;
    } else {
        // A default mass is replaced, not added to: a body at the default 1 that gains 5 ends at
        // 5, not 6.
        if (_massDefault) {
            _mass = 0;
            _massDefault = false;
        }
        // Taking 5 from a mass of 5 leaves nothing, so the default 1 returns and is marked as such
        // for the next shape to replace.
        if (_mass + mass > 0) {
            _mass += mass;
        } else {
            _mass = kDefaultBodyMass;
            _massDefault = true;
        }
        // A body without area gets density 0, which avoids a division by zero.
        _density = _area > 0 ? _mass / _area : 0;
    }
    // A static body only remembers the number; setDynamic hands it to the library later.
    if (_dynamic) updateMass(oldMass, _mass);
}

void PhysicsBody::setMass(float mass) {
    // Written this way to refuse NaN along with zero and negative values.
    if (!(mass > 0)) return;
    const float oldMass = _mass;
    _mass = mass;
    _massDefault = false;
    _density = mass == PHYSICS_INFINITY ? PHYSICS_INFINITY : (_area > 0 ? _mass / _area : 0);
    if (_dynamic) updateMass(oldMass, mass);
}

// Gravity-free bodies need no cancelling force here: their steps run without gravity.
void PhysicsBody::updateMass(float /*oldMass*/, float /*newMass*/) { applyLibraryState(); }

void PhysicsBody::addMoment(float moment) {
    if (std::isnan(moment) || moment == -PHYSICS_INFINITY) return;
    if (moment == PHYSICS_INFINITY) {
        _moment = PHYSICS_INFINITY;
        // Once infinite, the moment stays so for any finite change; only setMoment can make it
        // finite again.
        _momentDefault = false;
    } else if (_moment != PHYSICS_INFINITY) {
        if (_momentDefault) {
            _moment = 0;
            _momentDefault = false;
        }
        if (_moment + moment > 0) {
            _moment += moment;
        } else {
            _moment = kDefaultBodyMoment;
            _momentDefault = true;
        }
    }
    // With rotation off, the library holds an infinite moment, so the new value waits for
    // setRotationEnable.
    if (_rotationEnabled && _dynamic) applyLibraryState();
}

void PhysicsBody::setMoment(float moment) {
    // The library cannot step a body without a moment.
    if (!(moment > 0)) return;
    _moment = moment;
    _momentDefault = false;
    if (_rotationEnabled && _dynamic) applyLibraryState();
}

void PhysicsBody::setRotationEnable(bool enable) {
    if (_rotationEnabled == enable) return;
    _rotationEnabled = enable;
    applyLibraryState();
}

// ---- motion ----

void PhysicsBody::setVelocity(const Vec2& velocity) {
    if (!_dynamic || !PhysicsHelper::isFinite(velocity)) return;
    setResting(false);
    // The library's type is asked as well as _dynamic, because a change made during a locked step
    // has not reached the library yet.
    if (chipmunk_library::cpBodyGetType(getCPBody()) == CP_BODY_TYPE_STATIC) return;
    chipmunk_library::cpBodySetVelocity(getCPBody(), PhysicsHelper::point2cpv(velocity));
}

Vec2 PhysicsBody::getVelocity() { return PhysicsHelper::cpv2point(chipmunk_library::cpBodyGetVelocity(getCPBody())); }

void PhysicsBody::setAngularVelocity(float velocity) {
    if (!_dynamic || !std::isfinite(velocity)) return;
    setResting(false);
    if (chipmunk_library::cpBodyGetType(getCPBody()) == CP_BODY_TYPE_STATIC) return;
    chipmunk_library::cpBodySetAngularVelocity(getCPBody(), velocity);
}

float PhysicsBody::getAngularVelocity() { return static_cast<float>(chipmunk_library::cpBodyGetAngularVelocity(getCPBody())); }

Vec2 PhysicsBody::getVelocityAtLocalPoint(const Vec2& point) {
    return PhysicsHelper::cpv2point(chipmunk_library::cpBodyGetVelocityAtLocalPoint(getCPBody(), PhysicsHelper::point2cpv(point)));
}

Vec2 PhysicsBody::getVelocityAtWorldPoint(const Vec2& point) {
    return PhysicsHelper::cpv2point(chipmunk_library::cpBodyGetVelocityAtWorldPoint(getCPBody(), PhysicsHelper::point2cpv(point)));
}

void PhysicsBody::setVelocityLimit(float limit) {
    // A NaN limit would make the comparisons in velocityUpdate false and so switch the limit off.
    if (std::isnan(limit)) return;
    chipmunk_library::cpBodyActivate(getCPBody());
    _velocityLimit = limit;
}

float PhysicsBody::getVelocityLimit() { return _velocityLimit; }

void PhysicsBody::setAngularVelocityLimit(float limit) {
    if (std::isnan(limit)) return;
    chipmunk_library::cpBodyActivate(getCPBody());
    _angularVelocityLimit = limit;
}

float PhysicsBody::getAngularVelocityLimit() { return _angularVelocityLimit; }

void PhysicsBody::applyForce(const Vec2& force) { applyForce(force, Vec2::ZERO); }

void PhysicsBody::applyForce(const Vec2& force, const Vec2& offset) {
    if (!_dynamic || _mass == PHYSICS_INFINITY) return;
    if (!PhysicsHelper::isFinite(force) || !PhysicsHelper::isFinite(offset)) return;
    const cpVect f = PhysicsHelper::point2cpv(force);
    setResting(false);
    // Calls add up, and the sum acts on each step until resetForces.
    _force = cpvadd(_force, f);
    // The offset turns the force into torque by the cross product: offset (2, 0) with force (0, 3)
    // adds 6.
    _torque += cpvcross(PhysicsHelper::point2cpv(offset), f);
    chipmunk_library::cpBodyActivate(getCPBody());
}

void PhysicsBody::resetForces() {
    _force = cpvzero;
    _torque = 0;
    // The library's own values are cleared too, or an amount already handed over would still act
    // in the next step.
    chipmunk_library::cpBodySetForce(getCPBody(), cpvzero);
    chipmunk_library::cpBodySetTorque(getCPBody(), 0);
}

void PhysicsBody::applyImpulse(const Vec2& impulse) { applyImpulse(impulse, Vec2::ZERO); }

void PhysicsBody::applyImpulse(const Vec2& impulse, const Vec2& offset) {
    if (!PhysicsHelper::isFinite(impulse) || !PhysicsHelper::isFinite(offset)) return;
    cpBody* body = getCPBody();
    // Static and kinematic bodies ignore impulses.
    if (chipmunk_library::cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC) return;
    setResting(false);
    // The offset is relative to the body's position, in world orientation.
    chipmunk_library::cpBodyApplyImpulseAtWorldPoint(body, PhysicsHelper::point2cpv(impulse),
                                   cpvadd(chipmunk_library::cpBodyGetPosition(body), PhysicsHelper::point2cpv(offset)));
}

void PhysicsBody::applyTorque(float torque) {
    if (!std::isfinite(torque)) return;
    setResting(false);
    // Assigned, not added: it replaces the torque gathered by earlier applyForce calls with an
    // offset.
    _torque = torque;
}

// Resting is kept by the body, not by the library's sleeping, whose contact graph ends
// the process when bodies are put to sleep, moved or changed at the wrong moment. A
// resting body neither integrates nor moves until something wakes it.
void PhysicsBody::setResting(bool resting) const {
    cpBody* body = getCPBody();
    if (resting) {
        // Only a dynamic body that is in a world and in its space can rest; other requests are
        // ignored.
        if (_resting || !_world || !chipmunk_library::cpBodyGetSpace(body) || chipmunk_library::cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC) return;
        _resting = true;
        chipmunk_library::cpBodySetVelocity(body, cpvzero);
        chipmunk_library::cpBodySetAngularVelocity(body, 0);
        // An empty position function keeps the body in place while it stays in the space and can
        // still be touched.
        chipmunk_library::cpBodySetPositionUpdateFunc(body, [](cpBody*, cpFloat) {});
    } else if (_resting) {
        _resting = false;
        // Needs the library function's address, which api() supplies. The body wakes from a
        // standstill, as its velocities were cleared.
        chipmunk_library::cpBodySetPositionUpdateFunc(
            body, chipmunk_library::api().cpBodyUpdatePosition);
    }
}

bool PhysicsBody::isResting() const { return _resting; }

// ---- placement ----

void PhysicsBody::setPosition(Vec2 position) {
    if (!PhysicsHelper::isFinite(position)) return;
    // The library's position includes the offset, and getPosition takes it off again: (10, 20)
    // with offset (5, 0) is stored as (15, 20).
    chipmunk_library::cpBodySetPosition(getCPBody(), PhysicsHelper::point2cpv(position + _positionOffset));
    reindexIfStatic();
}

Vec2 PhysicsBody::getPosition() const {
    return PhysicsHelper::cpv2point(chipmunk_library::cpBodyGetPosition(getCPBody())) - _positionOffset;
}

void PhysicsBody::setRotation(float rotation) {
    if (!std::isfinite(rotation)) return;
    // The offset is in degrees, so it is added before the conversion.
    chipmunk_library::cpBodySetAngle(getCPBody(), PhysicsHelper::degrees2angle(rotation + _rotationOffset));
    reindexIfStatic();
}

float PhysicsBody::getRotation() const {
    return PhysicsHelper::angle2degrees(chipmunk_library::cpBodyGetAngle(getCPBody())) - _rotationOffset;
}

void PhysicsBody::setPositionOffset(const Vec2& offset) {
    if (_positionOffset.equals(offset) || !PhysicsHelper::isFinite(offset)) return;
    // Read with the old offset and written with the new one, so the reported position stays the
    // same while the library body shifts by the difference.
    const Vec2 position = getPosition();
    _positionOffset = offset;
    setPosition(position);
}

void PhysicsBody::setRotationOffset(float offset) {
    // Changes of up to half a degree are ignored: from 0, an offset of 0.5 is dropped and 0.6 is
    // taken. The order of reading and writing is the one setPositionOffset uses.
    if (!(std::abs(_rotationOffset - offset) > 0.5f) || !std::isfinite(offset)) return;
    const float current = getRotation();
    _rotationOffset = offset;
    setRotation(current);
}

Vec2 PhysicsBody::world2Local(const Vec2& point) {
    return PhysicsHelper::cpv2point(chipmunk_library::cpBodyWorldToLocal(getCPBody(), PhysicsHelper::point2cpv(point)));
}

Vec2 PhysicsBody::local2World(const Vec2& point) {
    return PhysicsHelper::cpv2point(chipmunk_library::cpBodyLocalToWorld(getCPBody(), PhysicsHelper::point2cpv(point)));
}

void PhysicsBody::setScale(float scale) {
    for (PhysicsShape* shape : _shapes) shape->setScale(scale);
}

void PhysicsBody::setScale(float scaleX, float scaleY) {
    for (PhysicsShape* shape : _shapes) shape->setScale(scaleX, scaleY);
}

void PhysicsBody::setScaleX(float scaleX) {
    for (PhysicsShape* shape : _shapes) shape->setScaleX(scaleX);
}

void PhysicsBody::setScaleY(float scaleY) {
    for (PhysicsShape* shape : _shapes) shape->setScaleY(scaleY);
}

// ---- filter and flags ----

void PhysicsBody::setCategoryBitmask(int bitmask) {
    _categoryBitmask = bitmask;
    for (PhysicsShape* shape : _shapes) shape->setCategoryBitmask(bitmask);
}

void PhysicsBody::setContactTestBitmask(int bitmask) {
    _contactTestBitmask = bitmask;
    for (PhysicsShape* shape : _shapes) shape->setContactTestBitmask(bitmask);
}

void PhysicsBody::setCollisionBitmask(int bitmask) {
    _collisionBitmask = bitmask;
    for (PhysicsShape* shape : _shapes) shape->setCollisionBitmask(bitmask);
}

void PhysicsBody::setGroup(int group) {
    _group = group;
    // Overwrites each shape's own group, unlike addShape, which respects it.
    for (PhysicsShape* shape : _shapes) shape->setGroup(group);
}

void PhysicsBody::setLinearDamping(float damping) {
    _linearDamping = damping;
    // Lets update skip the damping work when both values are zero.
    _isDamping = _linearDamping != 0 || _angularDamping != 0;
}

void PhysicsBody::setAngularDamping(float damping) {
    _angularDamping = damping;
    _isDamping = _linearDamping != 0 || _angularDamping != 0;
}

void PhysicsBody::setEnable(bool enable) {
    if (_enabled == enable) return;
    _enabled = enable;
    // Without a world only the flag changes.
    if (_world) {
        if (enable) _world->addBodyOrDelay(this);
        else _world->removeBodyOrDelay(this);
    }
}

void PhysicsBody::setGravityEnable(bool enable) { _gravityEnabled = enable; }

void PhysicsBody::setDynamic(bool dynamic) {
    if (_dynamic == dynamic) return;
    _dynamic = dynamic;
    // In a locked space this is put off, so the library body may still be dynamic below; it is
    // stopped at once in that case.
    applyLibraryState();
    if (!dynamic) {
        // Stopped for good: no motion and no forces carried over.
        cpBody* body = getCPBody();
        if (chipmunk_library::cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC) {
            chipmunk_library::cpBodySetVelocity(body, cpvzero);
            chipmunk_library::cpBodySetAngularVelocity(body, 0);
        }
        resetForces();
    }
}

// ---- links ----

void PhysicsBody::removeFromWorld() {
    if (_world) _world->removeBody(this);
}

void PhysicsBody::removeJoint(PhysicsJoint* joint) {
    // Only takes the joint off this body's list; the joint itself and the other body are left
    // alone. An unlisted joint is ignored.
    const auto it = std::find(_joints.begin(), _joints.end(), joint);
    if (it != _joints.end()) _joints.erase(it);
}

// ---- after a step ----

void PhysicsBody::update(float delta) {
    // Without a node nothing happens here, damping included.
    if (!_node) return;
    for (PhysicsShape* shape : _shapes) shape->update(delta);

    Node* parent = _node->getParent();
    Scene* scene = _world ? &_world->getScene() : nullptr;
    Vec2 position = getPosition();
    float rotation = getRotation();
    if (parent && scene && parent != scene) {
        // The body is placed in scene coordinates and the node in its parent's, so the position is
        // converted unless the scene is the parent.
        position = parent->convertToNodeSpace(scene->convertToWorldSpace(position));
        // Each ancestor below the scene already turns the node: a body at 90 degrees under
        // ancestors at 30 and 10 gives the node 50.
        for (Node* ancestor = parent; ancestor && ancestor != scene; ancestor = ancestor->getParent())
            rotation -= ancestor->getRotation();
    }
    // The tags are up only during the two calls below, marking these node moves as coming from the
    // body.
    _positionResetTag = true;
    _rotationResetTag = true;
    _node->setPosition(position);
    _node->setRotation(rotation);
    _positionResetTag = false;
    _rotationResetTag = false;

    if (_isDamping && _dynamic && !isResting()) {
        cpBody* body = getCPBody();
        // As in setVelocity, the library's type may lag behind _dynamic.
        if (chipmunk_library::cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC) return;
        // Clamped so that strong damping stops the body instead of reversing it: delta 0.1 with
        // damping 2 keeps 0.8 of the speed, and with damping 20 the factor of -1 becomes 0.
        const double linear = std::clamp(static_cast<double>(1.0f - delta * _linearDamping), 0.0, 1.0);
        const double angular = std::clamp(static_cast<double>(1.0f - delta * _angularDamping), 0.0, 1.0);
        chipmunk_library::cpBodySetVelocity(body, cpvmult(chipmunk_library::cpBodyGetVelocity(body), linear));
        chipmunk_library::cpBodySetAngularVelocity(body, chipmunk_library::cpBodyGetAngularVelocity(body) * angular);
    }
}

}  // namespace stage
