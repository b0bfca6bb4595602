#pragma once

#include "stage/physics/ChipmunkLibrary.h"

namespace stage {

class PhysicsBodyInfo;
class PhysicsJointInfo;
class PhysicsShapeInfo;

// Owns the library space of one world. Every addition and removal checks whether the
// object is in the space first: the library ends the process on a double addition or on
// the removal of something it does not hold.
class PhysicsWorldInfo {
public:
    PhysicsWorldInfo();
    ~PhysicsWorldInfo();
    PhysicsWorldInfo(const PhysicsWorldInfo&) = delete;
    PhysicsWorldInfo& operator=(const PhysicsWorldInfo&) = delete;

    cpSpace* getSpace() const { return _space; }
    bool isLocked() const { return chipmunk_library::cpSpaceIsLocked(_space); }
    void setGravity(float x, float y) { chipmunk_library::cpSpaceSetGravity(_space, cpv(x, y)); }

    void addBody(cpBody* body);
    void removeBody(cpBody* body);
    void addShape(const PhysicsShapeInfo& shape);
    void removeShape(const PhysicsShapeInfo& shape);
    void addJoint(const PhysicsJointInfo& joint);
    void removeJoint(const PhysicsJointInfo& joint);

private:
    cpSpace* _space;
};

}  // namespace stage
