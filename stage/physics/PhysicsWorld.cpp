/*
 * Runs a Chipmunk space for a scene: engine bodies, shapes and joints go into and out of it, it is
 * stepped, and its collisions and query hits become engine calls. The lists of bodies and joints
 * change at once, while the space follows immediately or, when locked, through the delay queues.
 * An update drains these queues, joints before bodies, then steps the space and updates the
 * bodies. A pair gets its contact when it begins to touch, carries it as the arbiter's user data,
 * and loses it on separation. Queries feed the caller's function until it returns false.
 */
#include "stage/physics/PhysicsWorld.h"

#include "stage/physics/PhysicsBodyInfo.h"
#include "stage/physics/PhysicsContact.h"
#include "stage/physics/PhysicsDebugDraw.h"
#include "stage/physics/PhysicsJoint.h"
#include "stage/physics/PhysicsJointInfo.h"
#include "stage/physics/PhysicsLiveObjects.h"
#include "stage/physics/PhysicsShapeInfo.h"
#include "stage/physics/PhysicsWorldInfo.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Scene.h"

#include <algorithm>
#include <limits>
#include <new>

namespace stage {

// The library's collision handler and query callbacks, forwarding to the world.
class PhysicsWorldCallback {
public:
    // Lives on the stack of rayCast and reaches the callback through the library's void pointer.
    // The two end points are kept because the hit position is computed from them.
    struct RayCastCallbackInfo {
        PhysicsWorld* world;
        const PhysicsQueryRayCastCallbackFunc* func;
        Vec2 p1;
        Vec2 p2;
        void* data;
    };
    struct RectQueryCallbackInfo {
        PhysicsWorld* world;
        const PhysicsQueryRectCallbackFunc* func;
        void* data;
    };
    using PointQueryCallbackInfo = RectQueryCallbackInfo;

    static cpBool collisionBeginCallbackFunc(cpArbiter* arb, cpSpace* space, cpDataPointer data);
    static cpBool collisionPreSolveCallbackFunc(cpArbiter* arb, cpSpace* space, cpDataPointer data);
    static void collisionPostSolveCallbackFunc(cpArbiter* arb, cpSpace* space, cpDataPointer data);
    static void collisionSeparateCallbackFunc(cpArbiter* arb, cpSpace* space, cpDataPointer data);
    static void rayCastCallbackFunc(cpShape* shape, cpVect point, cpVect normal, cpFloat alpha, void* data);
    static void queryRectCallbackFunc(cpShape* shape, void* data);
    static void queryPointFunc(cpShape* shape, cpVect point, cpFloat distance, cpVect gradient, void* data);
    static void getShapesAtPointFunc(cpShape* shape, cpVect point, cpFloat distance, cpVect gradient, void* data);

    // Shared by the three queries: false once a callback asked to stop.
    static bool continues;
};

// Each of the three queries sets this to true before it starts, since a stop asked for in an
// earlier query leaves it false.
bool PhysicsWorldCallback::continues = true;

namespace {

// Gives null for a library shape that no PhysicsShapeInfo has registered, so the query callbacks
// test the result before using it.
PhysicsShape* engineShape(const cpShape* shape) {
    PhysicsShapeInfo* info = PhysicsShapeInfo::find(shape);
    return info ? info->getShape() : nullptr;
}

// Relies on init having stored the world as the space's user data.
PhysicsWorld* worldOf(cpSpace* space) { return static_cast<PhysicsWorld*>(chipmunk_library::cpSpaceGetUserData(space)); }

// Whether the constraint can be in the space: both its bodies are (the library's contact
// graph assumes so once bodies sleep), and the library can solve it: a linear one needs
// some finite mass on its bodies, an angular one some finite moment (it ends the process
// otherwise).
bool solvable(cpConstraint* constraint, cpSpace* space) {
    cpBody* a = chipmunk_library::cpConstraintGetBodyA(constraint);
    cpBody* b = chipmunk_library::cpConstraintGetBodyB(constraint);
    if (chipmunk_library::cpBodyGetSpace(a) != space || chipmunk_library::cpBodyGetSpace(b) != space) return false;
    // These five kinds act on rotation alone, so the moment decides; the others need mass. A
    // dynamic body of mass 2 with infinite moment is movable for a pin joint, but not for a motor.
    const bool angular = chipmunk_library::cpConstraintIsGearJoint(constraint) || chipmunk_library::cpConstraintIsRatchetJoint(constraint) ||
                         chipmunk_library::cpConstraintIsRotaryLimitJoint(constraint) || chipmunk_library::cpConstraintIsDampedRotarySpring(constraint) ||
                         chipmunk_library::cpConstraintIsSimpleMotor(constraint);
    auto movable = [angular](cpBody* body) {
        // Static and kinematic bodies do not respond to impulses. One movable body is enough, so a
        // joint between a dynamic body and a static one passes.
        if (chipmunk_library::cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC) return false;
        return angular ? chipmunk_library::cpBodyGetMoment(body) < INFINITY : chipmunk_library::cpBodyGetMass(body) < INFINITY;
    };
    return movable(a) || movable(b);
}

}  // namespace

// ---- construction ----

PhysicsWorld::PhysicsWorld() { PhysicsLiveObjects<PhysicsWorld>::add(this); }

PhysicsWorld* PhysicsWorld::fromLiveAddress(const void* address) {
    return PhysicsLiveObjects<PhysicsWorld>::find(address);
}

PhysicsWorld* PhysicsWorld::construct(Scene& scene) {
    auto* world = new (std::nothrow) PhysicsWorld();
    // init can fail when _info is already made, so the destructor also runs on a world that has a
    // PhysicsWorldInfo but no space.
    if (world && world->init(scene)) return world;
    delete world;
    return nullptr;
}

bool PhysicsWorld::init(Scene& scene) {
    _info = std::make_unique<PhysicsWorldInfo>();
    _scene = &scene;
    cpSpace* space = _info->getSpace();
    if (!space) return false;  // the library could not be opened (logged)
    // Lets worldOf lead from a space to its world, which is needed when a body, shape or
    // constraint still sits in the space of another world.
    chipmunk_library::cpSpaceSetUserData(space, this);
    _info->setGravity(_gravity.x, _gravity.y);
    // The default handler serves the pairs that have no handler for their own collision types. Its
    // userData arrives in the callbacks as their data argument.
    cpCollisionHandler* handler = chipmunk_library::cpSpaceAddDefaultCollisionHandler(space);
    handler->beginFunc = PhysicsWorldCallback::collisionBeginCallbackFunc;
    handler->preSolveFunc = PhysicsWorldCallback::collisionPreSolveCallbackFunc;
    handler->postSolveFunc = PhysicsWorldCallback::collisionPostSolveCallbackFunc;
    handler->separateFunc = PhysicsWorldCallback::collisionSeparateCallbackFunc;
    handler->userData = this;
    return true;
}

PhysicsWorld::~PhysicsWorld() {
    // Done first, so a lookup by address no longer finds a world that is being taken apart.
    PhysicsLiveObjects<PhysicsWorld>::drop(this);
    // Pairs that separate now still free their contacts, but reach no listener.
    _tearingDown = true;
    // Joints go before bodies, because deleting a joint still calls into both of its bodies to
    // unhook it.
    removeAllJoints(true);
    removeAllBodies();
    // Draining one queue can fill another, so the queues run again, but at most four times, so
    // that work which keeps coming back cannot hold up the destructor forever.
    for (int pass = 0; pass < 4 && _delayDirty; ++pass) {
        updateJoints();
        updateBodies();
    }
    _delayAddBodies.clear();
    _delayRemoveBodies.clear();
    _delayRefreshBodies.clear();
    _delayShapes.clear();
    _info.reset();
    // The separate callback normally releases a contact and erases it from _contacts. What is left
    // here belongs to pairs that got no such call.
    for (PhysicsContact* contact : _contacts) contact->release();
    for (cpBody* body : _orphanBodies) chipmunk_library::cpBodyFree(body);
    _debugDraw.reset();
}

// ---- accessors ----

bool PhysicsWorld::isLocked() const { return _info->isLocked(); }

void PhysicsWorld::setGravity(const Vec2& gravity) {
    // A NaN or infinite component would spread through velocities into positions, so such a vector
    // is ignored and the old gravity stays.
    if (!PhysicsHelper::isFinite(gravity)) return;
    // Gravity-free bodies step without gravity, whatever it is.
    _gravity = gravity;
    _info->setGravity(gravity.x, gravity.y);
}

void PhysicsWorld::setSpeed(float speed) {
    // Zero is accepted and freezes the simulation, as the step then becomes 0 while update still
    // runs its queues. NaN fails the first comparison.
    if (speed >= 0 && std::isfinite(speed)) _speed = speed;
}

void PhysicsWorld::setUpdateRate(int rate) {
    // The number of update calls that make up one step. Zero or less is ignored, and the old rate
    // stays.
    if (rate > 0) _updateRate = rate;
}

void PhysicsWorld::setDebugDrawMask(int mask) {
    _debugDrawMask = mask;
    // debugDraw makes a new drawer once a mask is set again.
    if (mask == DEBUGDRAW_NONE) _debugDraw.reset();
}

PhysicsBody* PhysicsWorld::getBody(int tag) const {
    for (PhysicsBody* body : _bodies)
        if (body->getTag() == tag) return body;
    return nullptr;
}

void PhysicsWorld::markDelayDirty() { _delayDirty = true; }

// doAddBody tests this when a queued body comes due: one that left the world or was disabled while
// it waited fails, and is removed instead of added.
bool PhysicsWorld::isLive(PhysicsBody* body) const { return body->_world == this && body->_enabled; }

// ---- bodies ----

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (!body || body->_world == this) return;
    // Must run while _world still names the old world, so it comes before the assignment below.
    if (body->_world) body->removeFromWorld();
    _bodies.pushBack(body);
    // Set before addBodyOrDelay, since doAddBody treats a body that does not name this world as
    // one to take out.
    body->_world = this;
    addBodyOrDelay(body);
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body || body->_world != this) return;
    // Keeps the body alive past eraseObject, as its _world is still written afterwards.
    body->retain();
    const std::vector<PhysicsJoint*> joints = body->_joints;
    for (PhysicsJoint* joint : joints) {
        // The walk uses a copy of the list, so a joint that an earlier turn took off the body, and
        // may have deleted, must be skipped without reading it.
        if (std::find(body->_joints.begin(), body->_joints.end(), joint) == body->_joints.end()) continue;
        if (joint->_world) {
            joint->_world->removeJoint(joint, true);
        } else {
            // A joint outside a world still refers to this body, so it is destroyed along with it.
            deleteOrMark(joint);
        }
    }
    body->_joints.clear();
    removeBodyOrDelay(body);
    _bodies.eraseObject(body);
    body->_world = nullptr;
    body->release();
}

void PhysicsWorld::removeBody(int tag) {
    // Removes one body, the first match in _bodies, even when several share the tag.
    if (PhysicsBody* body = getBody(tag)) removeBody(body);
}

void PhysicsWorld::removeAllBodies() {
    // Walks a copy, since taking shapes out can run separate listeners that change _bodies. Unlike
    // removeBody, this destroys no joints: doRemoveBody just takes their constraints out of the
    // space.
    const Vector<PhysicsBody*> bodies = _bodies;
    for (PhysicsBody* body : bodies) {
        removeBodyOrDelay(body);
        body->_world = nullptr;
    }
    _bodies.clear();
}

// Both queues only ever hold what is still to be done: a pending opposite request is
// dropped, and the do-operations bring the space in line with the body whatever it holds.
void PhysicsWorld::addBodyOrDelay(PhysicsBody* body) {
    // Removing and adding a body again during one step ends here: the removal is dropped and the
    // add is queued. doAddBody later finds the body still in the space and merely brings its
    // shapes and joints up to date.
    if (_delayRemoveBodies.contains(body)) _delayRemoveBodies.eraseObject(body);
    if (!isLocked()) {
        doAddBody(body);
        return;
    }
    if (!_delayAddBodies.contains(body)) _delayAddBodies.pushBack(body);
    markDelayDirty();
}

void PhysicsWorld::removeBodyOrDelay(PhysicsBody* body) {
    if (_delayAddBodies.contains(body)) _delayAddBodies.eraseObject(body);
    if (!isLocked()) {
        doRemoveBody(body);
        return;
    }
    // Nothing of it in the space: nothing to wait for.
    if (chipmunk_library::cpBodyGetSpace(body->getCPBody()) != _info->getSpace()) return;
    if (!_delayRemoveBodies.contains(body)) _delayRemoveBodies.pushBack(body);
    markDelayDirty();
}

void PhysicsWorld::doAddBody(PhysicsBody* body) {
    if (!body) return;
    if (isLocked()) {
        addBodyOrDelay(body);
        return;
    }
    // A queued add can come due after the body has left the world or been disabled. Whatever is
    // left of it in the space then goes out.
    if (!isLive(body)) {
        doRemoveBody(body);
        return;
    }
    cpSpace* space = _info->getSpace();
    cpBody* libraryBody = body->getCPBody();
    cpSpace* current = chipmunk_library::cpBodyGetSpace(libraryBody);
    if (current != space) {
        if (current) {
            // Still in another world's space, which cannot let it go now: try again later.
            if (chipmunk_library::cpSpaceIsLocked(current)) {
                if (!_delayAddBodies.contains(body)) _delayAddBodies.pushBack(body);
                markDelayDirty();
                return;
            }
            // The other world does the removal, so that the body's constraints and shapes leave
            // that space together with it.
            worldOf(current)->doRemoveBody(body);
        }
        body->applyLibraryState();
        // The body goes in before its shapes and joints: syncShape takes the body's space as its
        // target, and solvable wants both bodies of a constraint in the space.
        _info->addBody(libraryBody);
    }
    // Separations run listeners, which may change the body's shapes: walk a copy.
    const Vector<PhysicsShape*> shapes = body->_shapes;
    for (PhysicsShape* shape : shapes) syncShape(shape);
    // Its joints may have waited for it.
    for (PhysicsJoint* joint : body->_joints) doAddJoint(joint);
}

void PhysicsWorld::doRemoveBody(PhysicsBody* body) {
    if (!body) return;
    if (isLocked()) {
        removeBodyOrDelay(body);
        return;
    }
    // Each constraint, shape and body below is checked for being in this space, so a body that is
    // partly in it, or not at all, is handled by the same code. Constraints leave first and the
    // body last, the reverse of doAddBody.
    cpSpace* space = _info->getSpace();
    // Constraints leave with their body.
    for (PhysicsJoint* joint : body->_joints) {
        for (cpConstraint* c : joint->_info->getJoints())
            if (chipmunk_library::cpConstraintGetSpace(c) == space) chipmunk_library::cpSpaceRemoveConstraint(space, c);
    }
    const Vector<PhysicsShape*> shapes = body->_shapes;
    for (PhysicsShape* shape : shapes) {
        for (cpShape* s : shape->_info->getShapes())
            if (chipmunk_library::cpShapeGetSpace(s) == space) chipmunk_library::cpSpaceRemoveShape(space, s);
    }
    if (chipmunk_library::cpBodyGetSpace(body->getCPBody()) == space) chipmunk_library::cpSpaceRemoveBody(space, body->getCPBody());
}

void PhysicsWorld::refreshBodyLater(PhysicsBody* body) {
    // updateBodies calls applyLibraryState once the space is unlocked. Several requests for one
    // body before that merge into a single entry.
    if (!_delayRefreshBodies.contains(body)) _delayRefreshBodies.pushBack(body);
    markDelayDirty();
}

void PhysicsWorld::adoptLibraryBody(cpBody* body) {
    // Takes over a library body that has to be freed later; updateBodies removes it from its space
    // and then frees it.
    if (body) _orphanBodies.push_back(body);
    markDelayDirty();
}

void PhysicsWorld::updateBodies() {
    if (isLocked()) return;
    // The queue is moved out and emptied before the walk, so requests made by listeners meanwhile
    // land in a fresh queue and wait for the next pass. The same pattern repeats for the queues
    // below.
    const Vector<PhysicsBody*> adds = std::move(_delayAddBodies);
    _delayAddBodies.clear();
    for (PhysicsBody* body : adds) doAddBody(body);
    const Vector<PhysicsBody*> removes = std::move(_delayRemoveBodies);
    _delayRemoveBodies.clear();
    for (PhysicsBody* body : removes) doRemoveBody(body);
    const Vector<PhysicsBody*> refreshes = std::move(_delayRefreshBodies);
    _delayRefreshBodies.clear();
    for (PhysicsBody* body : refreshes) body->applyLibraryState();
    const Vector<PhysicsShape*> shapes = std::move(_delayShapes);
    _delayShapes.clear();
    for (PhysicsShape* shape : shapes) syncShape(shape);
    // Queued joints are out of the space by now (updateJoints runs first).
    const std::vector<cpBody*> orphans = std::move(_orphanBodies);
    _orphanBodies.clear();
    for (cpBody* body : orphans) {
        // A body freed while a space still lists it would leave a dangling pointer there, so it is
        // taken out first.
        if (cpSpace* space = chipmunk_library::cpBodyGetSpace(body)) chipmunk_library::cpSpaceRemoveBody(space, body);
        chipmunk_library::cpBodyFree(body);
    }
}

// ---- shapes ----

void PhysicsWorld::addShape(PhysicsShape* shape) {
    // Adding and removing are one operation: syncShape reads the wanted place from the shape's
    // _body, so the caller sets or clears that before the call.
    if (shape) syncShape(shape);
}

void PhysicsWorld::removeShape(PhysicsShape* shape) {
    if (shape) syncShape(shape);
}

void PhysicsWorld::syncShapeLater(PhysicsShape* shape) {
    // Stores just the shape and not the change wanted. syncShape works out the target afresh when
    // the queue runs, so later changes to the body count as well.
    if (!_delayShapes.contains(shape)) _delayShapes.pushBack(shape);
    markDelayDirty();
}

void PhysicsWorld::syncShape(PhysicsShape* shape) {
    PhysicsShapeInfo* info = shape->_info.get();
    PhysicsBody* body = shape->_body;
    cpBody* libraryBody = body ? body->getCPBody() : nullptr;
    // There is no target for a shape without a body, or whose body is outside a world, disabled or
    // not yet in a space. In the last case doAddBody syncs the shapes again once the body is in.
    cpSpace* target = libraryBody && body->_world && body->_world->isLive(body) ? chipmunk_library::cpBodyGetSpace(libraryBody) : nullptr;
    // Out of every space it should not be in.
    for (cpShape* s : info->getShapes()) {
        cpSpace* space = chipmunk_library::cpShapeGetSpace(s);
        if (!space) continue;
        // A shape already in the right space on the right body stays put. Taking it out and adding
        // it again would end its contacts and report a separate and a new begin.
        if (space == target && !info->hasPendingBody() && chipmunk_library::cpShapeGetBody(s) == libraryBody) continue;
        if (chipmunk_library::cpSpaceIsLocked(space)) {
            // Queued with the world that owns the locked space, as its update can finish the work.
            // Some shapes may already be out at this point; the later sync starts again from the
            // state it finds.
            worldOf(space)->syncShapeLater(shape);
            return;
        }
        chipmunk_library::cpSpaceRemoveShape(space, s);
    }
    // With a pending body, the loop above lets no shape stay in a space, so setBody finds none
    // there and the move takes effect now.
    info->applyPendingBody();
    if (!target) return;
    if (chipmunk_library::cpSpaceIsLocked(target)) {
        worldOf(target)->syncShapeLater(shape);
        return;
    }
    // Shapes the first loop left in place are skipped, since the library does not accept the same
    // shape twice.
    for (cpShape* s : info->getShapes())
        if (!chipmunk_library::cpShapeGetSpace(s)) chipmunk_library::cpSpaceAddShape(target, s);
}

// ---- joints ----

void PhysicsWorld::addJoint(PhysicsJoint* joint) {
    if (!joint || joint->_world == this) return;
    if (joint->_world) joint->removeFormWorld();
    _joints.push_back(joint);
    // Membership is recorded before addJointOrDelay, because doAddJoint turns away a joint that
    // names another world or is not enabled.
    joint->_world = this;
    // In a world a joint starts enabled, as its constraints go into the space.
    joint->_enable = true;
    addJointOrDelay(joint);
}

void PhysicsWorld::removeJoint(PhysicsJoint* joint, bool destroy) {
    if (!joint || joint->_world != this) return;
    // Must come before deleteOrMark, which reads the _removalQueuedIn set here to choose between
    // deleting the joint now and later.
    removeJointOrDelay(joint);
    _joints.remove(joint);
    joint->_world = nullptr;
    if (destroy) deleteOrMark(joint);
}

void PhysicsWorld::removeAllJoints(bool destroy) {
    // The list is emptied before the walk, so _joints does not hold pointers to joints that are
    // deleted on the way.
    const std::list<PhysicsJoint*> joints = std::move(_joints);
    _joints.clear();
    for (PhysicsJoint* joint : joints) {
        removeJointOrDelay(joint);
        joint->_world = nullptr;
        if (destroy) deleteOrMark(joint);
    }
}

void PhysicsWorld::deleteOrMark(PhysicsJoint* joint) {
    // The bodies forget the joint in both cases, so it cannot be reached through them while it
    // waits for deletion.
    if (joint->_bodyA) joint->_bodyA->removeJoint(joint);
    if (joint->_bodyB) joint->_bodyB->removeJoint(joint);
    if (!joint->_removalQueuedIn) {
        delete joint;
        return;
    }
    // Its constraints stay in the locked space until updateJoints: so do its bodies.
    joint->_destroyMark = true;
    // These two references are given back in updateJoints after the joint is deleted, so the
    // bodies outlive the constraints that point at them.
    if (joint->_bodyA) joint->_bodyA->retain();
    if (joint->_bodyB) joint->_bodyB->retain();
}

namespace {

// One constraint in the space is enough, as solvable may have let in some of a joint's constraints
// and held back others.
bool jointInSpace(const PhysicsJoint* joint, cpSpace* space) {
    for (cpConstraint* c : joint->getInfo()->getJoints())
        if (chipmunk_library::cpConstraintGetSpace(c) == space) return true;
    return false;
}

}  // namespace

void PhysicsWorld::addJointOrDelay(PhysicsJoint* joint) {
    const auto queued = std::find(_delayRemoveJoints.begin(), _delayRemoveJoints.end(), joint);
    if (queued != _delayRemoveJoints.end()) {
        _delayRemoveJoints.erase(queued);
        joint->_removalQueuedIn = nullptr;
        // The joint was removed and added again while the space was locked. Its constraints have
        // not left, so dropping the queued removal is all that is needed.
        if (jointInSpace(joint, _info->getSpace())) return;
    }
    if (!isLocked()) {
        doAddJoint(joint);
        return;
    }
    if (std::find(_delayAddJoints.begin(), _delayAddJoints.end(), joint) == _delayAddJoints.end())
        _delayAddJoints.push_back(joint);
    markDelayDirty();
}

void PhysicsWorld::removeJointOrDelay(PhysicsJoint* joint) {
    const auto queued = std::find(_delayAddJoints.begin(), _delayAddJoints.end(), joint);
    if (queued != _delayAddJoints.end()) _delayAddJoints.erase(queued);
    // Only constraints in this space need a removal here (they are in one space at most).
    if (!jointInSpace(joint, _info->getSpace())) return;
    if (!isLocked()) {
        doRemoveJoint(joint);
        return;
    }
    if (joint->_removalQueuedIn != this) {
        // The constraints are in this space, so an entry in another world's queue has nothing left
        // to remove. It is withdrawn because _removalQueuedIn can name one world at a time.
        if (joint->_removalQueuedIn) joint->_removalQueuedIn->takeQueuedRemoval(joint);
        _delayRemoveJoints.push_back(joint);
        joint->_removalQueuedIn = this;
    }
    markDelayDirty();
}

// Called once none of the joint's constraints is in this space.
void PhysicsWorld::takeQueuedRemoval(PhysicsJoint* joint) {
    // Without its entry the joint is not touched by updateJoints of this world, and with
    // _removalQueuedIn cleared deleteOrMark can delete it at once.
    const auto queued = std::find(_delayRemoveJoints.begin(), _delayRemoveJoints.end(), joint);
    if (queued != _delayRemoveJoints.end()) _delayRemoveJoints.erase(queued);
    joint->_removalQueuedIn = nullptr;
}

void PhysicsWorld::doAddJoint(PhysicsJoint* joint) {
    // Checked again here because a queued joint may have been disabled before its turn. While the
    // space is locked this returns without queueing, so callers that may meet a lock go through
    // addJointOrDelay.
    if (!joint || !joint->_info || joint->_world != this || !joint->_enable || isLocked()) return;
    cpSpace* space = _info->getSpace();
    for (cpConstraint* c : joint->_info->getJoints()) {
        if (chipmunk_library::cpConstraintGetSpace(c) == space) continue;
        if (cpSpace* other = chipmunk_library::cpConstraintGetSpace(c)) {
            if (chipmunk_library::cpSpaceIsLocked(other)) {
                if (std::find(_delayAddJoints.begin(), _delayAddJoints.end(), joint) == _delayAddJoints.end())
                    _delayAddJoints.push_back(joint);
                markDelayDirty();
                return;
            }
            chipmunk_library::cpSpaceRemoveConstraint(other, c);
            if (joint->_removalQueuedIn == worldOf(other)) worldOf(other)->takeQueuedRemoval(joint);
        }
        // A constraint that cannot be solved yet, for instance because its second body is not in
        // the space, is left out without an error. doAddBody for that body and the check before
        // each step try again.
        if (solvable(c, space)) chipmunk_library::cpSpaceAddConstraint(space, c);
    }
}

void PhysicsWorld::doRemoveJoint(PhysicsJoint* joint) {
    if (!joint || !joint->_info || isLocked()) return;
    _info->removeJoint(*joint->_info);
}

void PhysicsWorld::updateJoints() {
    if (isLocked()) return;
    // Moved out first, as in updateBodies, so a joint that doAddJoint has to queue again waits for
    // the next pass and does not disturb this walk.
    const std::vector<PhysicsJoint*> adds = std::move(_delayAddJoints);
    _delayAddJoints.clear();
    for (PhysicsJoint* joint : adds) doAddJoint(joint);
    const std::vector<PhysicsJoint*> removes = std::move(_delayRemoveJoints);
    _delayRemoveJoints.clear();
    for (PhysicsJoint* joint : removes) {
        joint->_removalQueuedIn = nullptr;
        doRemoveJoint(joint);
        if (!joint->_destroyMark) continue;
        // Read before the delete, as the joint is gone afterwards. The releases match the retains
        // in deleteOrMark, which sets the mark.
        PhysicsBody* a = joint->_bodyA;
        PhysicsBody* b = joint->_bodyB;
        delete joint;
        if (a) a->release();
        if (b) b->release();
    }
}

// ---- stepping ----

namespace {

struct StrayBodies {
    const PhysicsWorld* world;
    std::vector<PhysicsBody*> bodies;
};

}  // namespace

// Compares the space with the owners' own state, so a body whose owner is in another world or
// disabled goes out even when no queue entry names it.
void PhysicsWorld::sweepStrayBodies() {
    StrayBodies strays{this, {}};
    chipmunk_library::cpSpaceEachBody(
        _info->getSpace(),
        [](cpBody* body, void* data) {
            auto* found = static_cast<StrayBodies*>(data);
            auto* owner = static_cast<PhysicsBody*>(chipmunk_library::cpBodyGetUserData(body));
            // A library body without user data has no engine owner to ask and is left where it is.
            if (owner && !(owner->getWorld() == found->world && owner->isEnabled())) found->bodies.push_back(owner);
        },
        &strays);
    // Done after the iteration, since cpSpaceEachBody keeps the space locked and doRemoveBody
    // would then queue the removal instead of doing it.
    for (PhysicsBody* body : strays.bodies) doRemoveBody(body);
}

void PhysicsWorld::update(float delta) {
    if (_delayDirty) {
        // Several passes are needed because one queue can fill another: taking out a shape runs
        // separate listeners, and what they change is queued. Work left after the fourth pass,
        // such as a body held in the locked space of another world, keeps _delayDirty set for the
        // next update.
        for (int pass = 0; pass < 4 && _delayDirty; ++pass) {
            updateJoints();
            updateBodies();
            _delayDirty = !_delayAddBodies.empty() || !_delayRemoveBodies.empty() || !_delayAddJoints.empty() ||
                          !_delayRemoveJoints.empty() || !_delayRefreshBodies.empty() || !_delayShapes.empty() ||
                          !_orphanBodies.empty();
        }
        // After queued changes, nothing stays in the space that its owner took out of it.
        sweepStrayBodies();
    }

    // Time adds up over the calls that do not step. With a rate of 3 and a delta of 0.016, two
    // calls return early and the third steps once by 0.048 times _speed.
    _updateTime += delta;
    if (++_updateRateCount < _updateRate) {
        if (_debugDrawMask != DEBUGDRAW_NONE) debugDraw();
        return;
    }
    const float step = _updateTime * _speed;
    _updateRateCount = 0;
    _updateTime = 0;
    // A negative or non-finite step is skipped. The sum is already back at zero, so one bad delta
    // does not spoil later steps.
    if (step >= 0 && std::isfinite(step)) {
        // A joint whose bodies cannot move (they became static or lost their rotation)
        // sits out: the library cannot solve it.
        cpSpace* space = _info->getSpace();
        for (PhysicsJoint* joint : _joints) {
            if (!joint->_enable) continue;
            for (cpConstraint* c : joint->_info->getJoints()) {
                const bool inSpace = chipmunk_library::cpConstraintGetSpace(c) == space;
                // The check works both ways: a constraint that can no longer be solved leaves, and
                // one that can be solved again returns, unless another space still holds it.
                const bool canSolve = solvable(c, space);
                if (inSpace && !canSolve) chipmunk_library::cpSpaceRemoveConstraint(space, c);
                else if (!inSpace && canSolve && !chipmunk_library::cpConstraintGetSpace(c)) chipmunk_library::cpSpaceAddConstraint(space, c);
            }
        }
        chipmunk_library::cpSpaceStep(space, step);
        // Walked by index with the size read anew on each turn, so a change to _bodies during an
        // update leaves no invalid iterator behind.
        for (ssize_t i = 0; i < _bodies.size(); ++i) _bodies.at(i)->update(step);
    }
    if (_debugDrawMask != DEBUGDRAW_NONE) debugDraw();
}

// ---- contacts ----

void PhysicsWorld::dispatchContact(PhysicsContact& contact) {
    if (_tearingDown) return;
    contact._world = this;
    if (EventDispatcher* dispatcher = _scene->getEventDispatcher()) dispatcher->dispatchEvent(&contact);
}

// Settles two things for a new pair: the result says whether it collides, and _notificationEnable
// whether its events are sent, now and in the later phases. After false, Chipmunk ignores the pair
// until it separates.
bool PhysicsWorld::collisionBeginCallback(PhysicsContact& contact) {
    PhysicsShape* a = contact.getShapeA();
    PhysicsShape* b = contact.getShapeB();
    PhysicsBody* bodyA = a->getBody();
    PhysicsBody* bodyB = b->getBody();

    // Bodies joined with collision off never meet.
    if (bodyA && bodyB) {
        const std::vector<PhysicsJoint*> joints = bodyA->getJoints();
        for (PhysicsJoint* joint : joints) {
            if (joint->_world != this || joint->isCollisionEnabled()) continue;
            // A joint may name its bodies in either order, so the partner is the one that is not
            // bodyA.
            PhysicsBody* other = joint->getBodyA() == bodyA ? joint->getBodyB() : joint->getBodyA();
            if (other == bodyB) {
                // Also silences the separate event, since Chipmunk still calls separate for a pair
                // turned down at begin.
                contact._notificationEnable = false;
                return false;
            }
        }
    }

    // A moving body that touches a resting one wakes it.
    if (bodyA && bodyB) {
        // Wakes a body when exactly one of the two rests and the other is dynamic. A static floor
        // touching a resting box therefore leaves it at rest.
        if (bodyA->isResting() && !bodyB->isResting() && bodyB->isDynamic()) bodyA->setResting(false);
        else if (bodyB->isResting() && !bodyA->isResting() && bodyA->isDynamic()) bodyB->setResting(false);
    }

    // Events need a match in both directions. If A has category 1 and tests 2, while B has
    // category 2 and tests 0, then 1 & 0 is 0 and no event is sent, although A asked for it.
    if ((a->getCategoryBitmask() & b->getContactTestBitmask()) == 0 ||
        (a->getContactTestBitmask() & b->getCategoryBitmask()) == 0)
        contact._notificationEnable = false;

    bool collides;
    // A shared non-zero group overrides the masks: 3 on both shapes collides, -3 on both does not.
    // Group 0 or differing groups leave the choice to the masks.
    if (a->getGroup() != 0 && a->getGroup() == b->getGroup()) {
        collides = a->getGroup() > 0;
    } else {
        // Both sides must accept. Category 1 with mask 3 against category 2 with mask 2 gives 1 &
        // 2 = 0, so the two pass through each other even though the first would collide.
        collides = (a->getCategoryBitmask() & b->getCollisionBitmask()) != 0 &&
                   (b->getCategoryBitmask() & a->getCollisionBitmask()) != 0;
    }

    // Does not depend on collides, so shapes that pass through each other can still report that
    // they touch.
    if (contact._notificationEnable) {
        contact._eventCode = PhysicsContact::EventCode::BEGIN;
        dispatchContact(contact);
    }
    // A listener can refuse a collision through _result but cannot force one, since collides must
    // hold too. The flag is then set back so the answer does not carry over into pre-solve.
    const bool answer = collides && contact._result;
    contact._result = true;
    return answer;
}

// A pair without events still collides: only its events are off.
bool PhysicsWorld::collisionPreSolveCallback(PhysicsContact& contact) {
    if (!contact._notificationEnable) return true;
    contact._eventCode = PhysicsContact::EventCode::PRESOLVE;
    dispatchContact(contact);
    // A refusal here holds for the current step alone. With the flag set back, the pair collides
    // again in the next step unless a listener refuses once more.
    const bool answer = contact._result;
    contact._result = true;
    return answer;
}

void PhysicsWorld::collisionPostSolveCallback(PhysicsContact& contact) {
    if (!contact._notificationEnable) return;
    contact._eventCode = PhysicsContact::EventCode::POSTSOLVE;
    dispatchContact(contact);
}

void PhysicsWorld::collisionSeparateCallback(PhysicsContact& contact) {
    if (!contact._notificationEnable) return;
    contact._eventCode = PhysicsContact::EventCode::SEPARATE;
    dispatchContact(contact);
}

cpBool PhysicsWorldCallback::collisionBeginCallbackFunc(cpArbiter* arb, cpSpace* /*space*/, cpDataPointer data) {
    cpShape* a = nullptr;
    cpShape* b = nullptr;
    chipmunk_library::cpArbiterGetShapes(arb, &a, &b);
    PhysicsContact* contact = PhysicsContact::construct(engineShape(a), engineShape(b));
    // Without a contact the pair is turned down, and the later callbacks find no user data on the
    // arbiter and leave it alone.
    if (!contact) return cpFalse;
    chipmunk_library::cpArbiterSetUserData(arb, contact);
    contact->_contactInfo = arb;
    auto* world = static_cast<PhysicsWorld*>(data);
    // The world keeps the contact from here on, so one whose pair gets no separate call can still
    // be released by the destructor.
    world->_contacts.insert(contact);
    return world->collisionBeginCallback(*contact);
}

cpBool PhysicsWorldCallback::collisionPreSolveCallbackFunc(cpArbiter* arb, cpSpace* /*space*/, cpDataPointer data) {
    auto* contact = static_cast<PhysicsContact*>(chipmunk_library::cpArbiterGetUserData(arb));
    if (!contact) return cpTrue;
    return static_cast<PhysicsWorld*>(data)->collisionPreSolveCallback(*contact);
}

void PhysicsWorldCallback::collisionPostSolveCallbackFunc(cpArbiter* arb, cpSpace* /*space*/, cpDataPointer data) {
    if (auto* contact = static_cast<PhysicsContact*>(chipmunk_library::cpArbiterGetUserData(arb)))
        static_cast<PhysicsWorld*>(data)->collisionPostSolveCallback(*contact);
}

void PhysicsWorldCallback::collisionSeparateCallbackFunc(cpArbiter* arb, cpSpace* /*space*/, cpDataPointer data) {
    auto* contact = static_cast<PhysicsContact*>(chipmunk_library::cpArbiterGetUserData(arb));
    if (!contact) return;
    auto* world = static_cast<PhysicsWorld*>(data);
    world->collisionSeparateCallback(*contact);
    // Listeners have run by now, while the contact was still whole. Chipmunk may keep the arbiter
    // and use it again for the same pair, so the pointer is cleared before the release can leave
    // it dangling.
    chipmunk_library::cpArbiterSetUserData(arb, nullptr);
    world->_contacts.erase(contact);
    contact->release();
}

// ---- queries ----

void PhysicsWorldCallback::rayCastCallbackFunc(cpShape* shape, cpVect point, cpVect normal, cpFloat alpha,
                                               void* data) {
    (void)point;
    // The library's query cannot be stopped early, so the hits that follow a stop still arrive and
    // are dropped here.
    if (!continues) return;
    auto* info = static_cast<RayCastCallbackInfo*>(data);
    PhysicsShape* hit = engineShape(shape);
    if (!hit) return;
    PhysicsRayCastInfo result;
    result.shape = hit;
    result.start = info->p1;
    result.end = info->p2;
    // The hit point is found from alpha, the fraction of the way from start to end. A ray from (0,
    // 0) to (10, 0) with alpha 0.25 gives (2.5, 0).
    result.contact = Vec2(static_cast<float>(info->p1.x + (info->p2.x - info->p1.x) * alpha),
                          static_cast<float>(info->p1.y + (info->p2.y - info->p1.y) * alpha));
    result.normal = PhysicsHelper::cpv2point(normal);
    result.fraction = static_cast<float>(alpha);
    continues = (*info->func)(*info->world, result, info->data);
}

void PhysicsWorldCallback::queryRectCallbackFunc(cpShape* shape, void* data) {
    if (!continues) return;
    auto* info = static_cast<RectQueryCallbackInfo*>(data);
    // A shape without an engine owner is skipped and leaves the flag as it was, so the query goes
    // on.
    if (PhysicsShape* hit = engineShape(shape)) continues = (*info->func)(*info->world, *hit, info->data);
}

void PhysicsWorldCallback::queryPointFunc(cpShape* shape, cpVect /*point*/, cpFloat /*distance*/, cpVect /*gradient*/,
                                          void* data) {
    if (!continues) return;
    auto* info = static_cast<PointQueryCallbackInfo*>(data);
    if (PhysicsShape* hit = engineShape(shape)) continues = (*info->func)(*info->world, *hit, info->data);
}

void PhysicsWorldCallback::getShapesAtPointFunc(cpShape* shape, cpVect /*point*/, cpFloat /*distance*/,
                                                cpVect /*gradient*/, void* data) {
    // Collects without the stop flag, so getShapes does not affect a query that is still running.
    if (PhysicsShape* hit = engineShape(shape)) static_cast<Vector<PhysicsShape*>*>(data)->pushBack(hit);
}

void PhysicsWorld::rayCast(const PhysicsQueryRayCastCallbackFunc& func, const Vec2& start, const Vec2& end,
                           void* data) {
    if (!func || !PhysicsHelper::isFinite(start) || !PhysicsHelper::isFinite(end)) return;
    // Can live on the stack, as the callbacks run before the query returns. The space is locked
    // meanwhile, so bodies and joints that func adds or removes wait in the queues for an update.
    PhysicsWorldCallback::RayCastCallbackInfo info{this, &func, start, end, data};
    PhysicsWorldCallback::continues = true;
    // The radius of 0 makes the ray a thin line. Hits come in the order the space finds them and
    // not by distance, so a caller that wants the nearest compares the fractions.
    chipmunk_library::cpSpaceSegmentQuery(_info->getSpace(), PhysicsHelper::point2cpv(start), PhysicsHelper::point2cpv(end), 0,
                        CP_SHAPE_FILTER_ALL, PhysicsWorldCallback::rayCastCallbackFunc, &info);
}

void PhysicsWorld::queryRect(const PhysicsQueryRectCallbackFunc& func, const Rect& rect, void* data) {
    if (!func) return;
    PhysicsWorldCallback::RectQueryCallbackInfo info{this, &func, data};
    PhysicsWorldCallback::continues = true;
    // Chipmunk takes the sides in the order left, bottom, right, top.
    const cpBB box = cpBBNew(rect.getMinX(), rect.getMinY(), rect.getMaxX(), rect.getMaxY());
    // Compares bounding boxes and not outlines, so a circle is reported even when just an empty
    // corner of its box meets the rectangle.
    chipmunk_library::cpSpaceBBQuery(_info->getSpace(), box, CP_SHAPE_FILTER_ALL, PhysicsWorldCallback::queryRectCallbackFunc, &info);
}

void PhysicsWorld::queryPoint(const PhysicsQueryPointCallbackFunc& func, const Vec2& point, void* data) {
    if (!func || !PhysicsHelper::isFinite(point)) return;
    PhysicsWorldCallback::PointQueryCallbackInfo info{this, &func, data};
    PhysicsWorldCallback::continues = true;
    // With a maximum distance of 0, the shapes reported are those the point lies inside.
    chipmunk_library::cpSpacePointQuery(_info->getSpace(), PhysicsHelper::point2cpv(point), 0, CP_SHAPE_FILTER_ALL,
                      PhysicsWorldCallback::queryPointFunc, &info);
}

Vector<PhysicsShape*> PhysicsWorld::getShapes(const Vec2& point) const {
    Vector<PhysicsShape*> shapes;
    if (!PhysicsHelper::isFinite(point)) return shapes;
    // The same search as queryPoint, but the hits go straight into the result and no caller code
    // runs while the space is locked.
    chipmunk_library::cpSpacePointQuery(_info->getSpace(), PhysicsHelper::point2cpv(point), 0, CP_SHAPE_FILTER_ALL,
                      PhysicsWorldCallback::getShapesAtPointFunc, &shapes);
    return shapes;
}

PhysicsShape* PhysicsWorld::getShape(const Vec2& point) const {
    if (!PhysicsHelper::isFinite(point)) return nullptr;
    // The distance is negative inside a shape, so where shapes overlap the one the point lies
    // deepest in wins: -5 comes before -2. The null argument says that the details of the hit are
    // not wanted.
    cpShape* shape =
        chipmunk_library::cpSpacePointQueryNearest(_info->getSpace(), PhysicsHelper::point2cpv(point), 0, CP_SHAPE_FILTER_ALL, nullptr);
    return shape ? engineShape(shape) : nullptr;
}

// ---- debug drawing ----

void PhysicsWorld::debugDraw() {
    // Made on first use, so a world that is not drawn has no drawer.
    if (!_debugDraw) _debugDraw = std::make_unique<PhysicsDebugDraw>(*this);
    if (_bodies.empty()) return;
    // When begin returns false, nothing is drawn and end is not called, so end always follows a
    // begin that succeeded.
    if (!_debugDraw->begin()) return;
    if (_debugDrawMask & DEBUGDRAW_SHAPE) {
        for (PhysicsBody* body : _bodies) {
            // Disabled bodies stay in _bodies but are kept out of the space, so their shapes are
            // not drawn.
            if (!body->isEnabled()) continue;
            for (PhysicsShape* shape : body->getShapes()) _debugDraw->drawShape(*shape);
        }
    }
    if (_debugDrawMask & DEBUGDRAW_JOINT) {
        for (PhysicsJoint* joint : _joints) _debugDraw->drawJoint(*joint);
    }
    _debugDraw->end();
}

}  // namespace stage
