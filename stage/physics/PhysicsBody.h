#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/physics/PhysicsHelper.h"
#include "stage/physics/PhysicsMaterial.h"
#include "stage/physics/PhysicsShape.h"

#include <memory>
#include <vector>

namespace stage {

class Node;
class PhysicsBodyInfo;
class PhysicsJoint;
class PhysicsWorld;

// The rigid body of one node. Its shapes give it extent, mass and moment; the node pushes
// its position, rotation and scale in, and after each world step the body writes the
// simulated position and rotation back into the node. Rotations are clockwise degrees.
class PhysicsBody : public Ref {
public:
    static PhysicsBody* create();
    static PhysicsBody* create(float mass);
    static PhysicsBody* create(float mass, float moment);
    static PhysicsBody* createCircle(float radius, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                     const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                  const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createPolygon(const Vec2* points, int count,
                                      const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgeSegment(const Vec2& pointA, const Vec2& pointB,
                                          const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1);
    static PhysicsBody* createEdgeBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      float border = 1, const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgePolygon(const Vec2* points, int count,
                                          const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1);
    static PhysicsBody* createEdgeChain(const Vec2* points, int count,
                                        const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                        float border = 1);

    ~PhysicsBody() override;

    // ---- shapes ----
    virtual PhysicsShape* addShape(PhysicsShape* shape, bool addMassAndMoment = true);
    void removeShape(PhysicsShape* shape, bool reduceMassAndMoment = true);
    void removeShape(int tag, bool reduceMassAndMoment = true);
    void removeAllShapes(bool reduceMassAndMoment = true);
    const Vector<PhysicsShape*>& getShapes() const { return _shapes; }
    PhysicsShape* getFirstShape() const { return _shapes.empty() ? nullptr : _shapes.front(); }
    PhysicsShape* getShape(int tag) const;

    // ---- forces and motion ----
    // Forces accumulate (and act on every step) until resetForces.
    virtual void applyForce(const Vec2& force);
    virtual void applyForce(const Vec2& force, const Vec2& offset);
    virtual void resetForces();
    virtual void applyImpulse(const Vec2& impulse);
    virtual void applyImpulse(const Vec2& impulse, const Vec2& offset);
    // Replaces the torque.
    virtual void applyTorque(float torque);

    virtual void setVelocity(const Vec2& velocity);
    virtual Vec2 getVelocity();
    virtual void setAngularVelocity(float velocity);
    virtual Vec2 getVelocityAtLocalPoint(const Vec2& point);
    virtual Vec2 getVelocityAtWorldPoint(const Vec2& point);
    virtual float getAngularVelocity();
    virtual void setVelocityLimit(float limit);
    virtual float getVelocityLimit();
    virtual void setAngularVelocityLimit(float limit);
    virtual float getAngularVelocityLimit();

    // Only a dynamic body in a world can rest; elsewhere this does nothing. Motion given
    // to it and touches of moving bodies wake it.
    void setResting(bool resting) const;
    bool isResting() const;

    // ---- mass and moment ----
    void setMass(float mass);
    float getMass() const { return _mass; }
    void addMass(float mass);
    void setMoment(float moment);
    float getMoment() const { return _moment; }
    void addMoment(float moment);
    void setRotationEnable(bool enable);
    bool isRotationEnabled() const { return _rotationEnabled; }

    // ---- placement, in the scene's space ----
    virtual void setPosition(Vec2 position);
    Vec2 getPosition() const;
    virtual void setRotation(float rotation);
    float getRotation() const;
    void setPositionOffset(const Vec2& offset);
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setRotationOffset(float offset);
    float getRotationOffset() const { return _rotationOffset; }
    Vec2 world2Local(const Vec2& point);
    Vec2 local2World(const Vec2& point);

    // Passed on to every shape; the body keeps no scale.
    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);

    // ---- filter and flags ----
    void setCategoryBitmask(int bitmask);
    int getCategoryBitmask() const { return _categoryBitmask; }
    void setContactTestBitmask(int bitmask);
    int getContactTestBitmask() const { return _contactTestBitmask; }
    void setCollisionBitmask(int bitmask);
    int getCollisionBitmask() const { return _collisionBitmask; }
    void setGroup(int group);
    int getGroup() const { return _group; }
    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }
    void setLinearDamping(float damping);
    float getLinearDamping() const { return _linearDamping; }
    void setAngularDamping(float damping);
    float getAngularDamping() const { return _angularDamping; }

    void setEnable(bool enable);
    bool isEnabled() const { return _enabled; }
    void setGravityEnable(bool enable);
    bool isGravityEnabled() const { return _gravityEnabled; }
    void setDynamic(bool dynamic);
    bool isDynamic() const { return _dynamic; }

    // ---- links ----
    Node* getNode() const { return _node; }
    PhysicsWorld* getWorld() const { return _world; }
    const std::vector<PhysicsJoint*>& getJoints() const { return _joints; }
    void removeFromWorld();
    void removeJoint(PhysicsJoint* joint);

    // After a world step: shapes take pending scales, the node gets the simulated
    // position and rotation, damping slows the body.
    void update(float delta);

    // Set while the body writes its node (the node then pushes nothing back).
    bool isPositionResetting() const { return _positionResetTag; }
    bool isRotationResetting() const { return _rotationResetTag; }

    cpBody* getCPBody() const;

protected:
    PhysicsBody();
    bool init();
    void updateMass(float oldMass, float newMass);
    // Brings the library body's type, mass and moment in line with the body's; waits for
    // the world when its space is locked.
    void applyLibraryState();
    // Keeps a static body's shapes where the space's index looks for them.
    void reindexIfStatic();

    static void velocityUpdate(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt);

    Node* _node = nullptr;
    std::vector<PhysicsJoint*> _joints;
    Vector<PhysicsShape*> _shapes;
    PhysicsWorld* _world = nullptr;
    std::unique_ptr<PhysicsBodyInfo> _info;
    bool _dynamic = true;
    bool _enabled = true;
    bool _rotationEnabled = true;
    bool _gravityEnabled = true;
    bool _massDefault = true;
    bool _momentDefault = true;
    float _mass = 1;
    float _area = 0;
    float _density = 0;
    float _moment = 200;
    bool _isDamping = false;
    float _linearDamping = 0;
    float _angularDamping = 0;
    int _tag = 0;
    int _categoryBitmask = -1;
    int _collisionBitmask = 0;
    int _contactTestBitmask = -1;
    int _group = 0;
    bool _positionResetTag = false;
    bool _rotationResetTag = false;
    Vec2 _positionOffset;
    float _rotationOffset = 0;
    // The library clears forces after every step: the body keeps its own and applies
    // them on each step. Velocity limits are applied there too.
    cpVect _force = cpvzero;
    cpFloat _torque = 0;
    float _velocityLimit = PHYSICS_INFINITY;
    mutable bool _resting = false;
    float _angularVelocityLimit = PHYSICS_INFINITY;

    friend class Node;
    friend class PhysicsWorld;
    friend class PhysicsJoint;
};

}  // namespace stage
