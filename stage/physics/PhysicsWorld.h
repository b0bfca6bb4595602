#pragma once

#include "stage/foundation/Vector.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsRayCastInfo.h"
#include "stage/physics/PhysicsShape.h"

#include "stage/physics/ChipmunkLibrary.h"

#include <functional>
#include <list>
#include <memory>
#include <unordered_set>
#include <vector>

namespace stage {

class PhysicsContact;
class PhysicsDebugDraw;
class PhysicsJoint;
class PhysicsWorld;
class PhysicsWorldInfo;
class Scene;

using PhysicsQueryRayCastCallbackFunc = std::function<bool(PhysicsWorld&, const PhysicsRayCastInfo&, void*)>;
using PhysicsQueryRectCallbackFunc = std::function<bool(PhysicsWorld&, PhysicsShape&, void*)>;
using PhysicsQueryPointCallbackFunc = PhysicsQueryRectCallbackFunc;

// The simulation space of one scene. Every addition or removal asked for while the space
// is locked (inside a step or a query, so inside contact and query callbacks) waits in a
// queue until the next update.
class PhysicsWorld {
public:
    static constexpr int DEBUGDRAW_NONE = 0;
    static constexpr int DEBUGDRAW_SHAPE = 1;
    static constexpr int DEBUGDRAW_JOINT = 2;
    static constexpr int DEBUGDRAW_CONTACT = 4;
    static constexpr int DEBUGDRAW_ALL = DEBUGDRAW_SHAPE | DEBUGDRAW_JOINT | DEBUGDRAW_CONTACT;

    static PhysicsWorld* construct(Scene& scene);
    // The world at address while it exists, else null. Values that outlive the world
    // (a script's, which nothing clears) are tested here before use.
    static PhysicsWorld* fromLiveAddress(const void* address);
    virtual ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    virtual void addJoint(PhysicsJoint* joint);
    virtual void removeJoint(PhysicsJoint* joint, bool destroy = true);
    virtual void removeAllJoints(bool destroy = true);
    virtual void removeBody(PhysicsBody* body);
    virtual void removeBody(int tag);
    virtual void removeAllBodies();
    virtual void addBody(PhysicsBody* body);

    void rayCast(const PhysicsQueryRayCastCallbackFunc& func, const Vec2& start, const Vec2& end, void* data);
    void queryRect(const PhysicsQueryRectCallbackFunc& func, const Rect& rect, void* data);
    void queryPoint(const PhysicsQueryPointCallbackFunc& func, const Vec2& point, void* data);
    Vector<PhysicsShape*> getShapes(const Vec2& point) const;
    PhysicsShape* getShape(const Vec2& point) const;

    const Vector<PhysicsBody*>& getAllBodies() const { return _bodies; }
    PhysicsBody* getBody(int tag) const;
    const std::list<PhysicsJoint*>& getAllJoints() const { return _joints; }

    Scene& getScene() const { return *_scene; }
    Vec2 getGravity() const { return _gravity; }
    void setGravity(const Vec2& gravity);
    float getSpeed() const { return _speed; }
    void setSpeed(float speed);
    int getUpdateRate() const { return _updateRate; }
    void setUpdateRate(int rate);
    int getDebugDrawMask() const { return _debugDrawMask; }
    void setDebugDrawMask(int mask);

    // Steps the space when due, then writes the bodies back into their nodes.
    virtual void update(float delta);

    // Whether the space refuses changes now (a step or a query runs).
    bool isLocked() const;

    // Brings a shape's library shapes into the space its body's library body is in and
    // out of any other (waiting while a space is locked).
    static void syncShape(PhysicsShape* shape);

protected:
    PhysicsWorld();
    bool init(Scene& scene);

    virtual void addShape(PhysicsShape* shape);
    virtual void removeShape(PhysicsShape* shape);
    virtual void debugDraw();

    virtual bool collisionBeginCallback(PhysicsContact& contact);
    virtual bool collisionPreSolveCallback(PhysicsContact& contact);
    virtual void collisionPostSolveCallback(PhysicsContact& contact);
    virtual void collisionSeparateCallback(PhysicsContact& contact);

    virtual void doAddBody(PhysicsBody* body);
    virtual void doRemoveBody(PhysicsBody* body);
    virtual void doAddJoint(PhysicsJoint* joint);
    virtual void doRemoveJoint(PhysicsJoint* joint);
    virtual void addBodyOrDelay(PhysicsBody* body);
    virtual void removeBodyOrDelay(PhysicsBody* body);
    virtual void addJointOrDelay(PhysicsJoint* joint);
    virtual void removeJointOrDelay(PhysicsJoint* joint);
    virtual void updateBodies();
    virtual void updateJoints();

    // Asked by bodies and shapes whose library state cannot change while locked.
    void refreshBodyLater(PhysicsBody* body);
    void syncShapeLater(PhysicsShape* shape);
    // Frees a library body once no constraint of this space points at it.
    void adoptLibraryBody(cpBody* body);
    // A listed, enabled body.
    bool isLive(PhysicsBody* body) const;
    void markDelayDirty();
    void dispatchContact(PhysicsContact& contact);
    // Takes out of the space every library body whose owner is not live in this world.
    void sweepStrayBodies();
    // Deletes a detached joint, or marks it when a removal of it is still queued.
    void deleteOrMark(PhysicsJoint* joint);
    // Drops the joint from the removal queue (it moves to another world's).
    void takeQueuedRemoval(PhysicsJoint* joint);

    Vec2 _gravity = Vec2(0.0f, -98.0f);
    float _speed = 1.0f;
    int _updateRate = 1;
    int _updateRateCount = 0;
    float _updateTime = 0.0f;
    std::unique_ptr<PhysicsWorldInfo> _info;
    Vector<PhysicsBody*> _bodies;
    std::list<PhysicsJoint*> _joints;
    Scene* _scene = nullptr;
    bool _delayDirty = false;
    std::unique_ptr<PhysicsDebugDraw> _debugDraw;
    int _debugDrawMask = DEBUGDRAW_NONE;
    Vector<PhysicsBody*> _delayAddBodies;
    Vector<PhysicsBody*> _delayRemoveBodies;
    std::vector<PhysicsJoint*> _delayAddJoints;
    std::vector<PhysicsJoint*> _delayRemoveJoints;
    Vector<PhysicsBody*> _delayRefreshBodies;
    Vector<PhysicsShape*> _delayShapes;
    std::vector<cpBody*> _orphanBodies;
    // Contacts from begin to separate. The library drops some pairs without a separate
    // (a body put to sleep or woken at the wrong moment): those go with the world.
    std::unordered_set<PhysicsContact*> _contacts;
    bool _tearingDown = false;

    friend class PhysicsBody;
    friend class PhysicsJoint;
    friend class PhysicsShape;
    friend class PhysicsWorldCallback;
    friend class PhysicsDebugDraw;
};

}  // namespace stage
