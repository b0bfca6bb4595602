#include "stage/physics/PhysicsWorldInfo.h"

#include "stage/physics/PhysicsJointInfo.h"
#include "stage/physics/PhysicsShapeInfo.h"

namespace stage {

PhysicsWorldInfo::PhysicsWorldInfo() : _space(chipmunk_library::cpSpaceNew()) {}

PhysicsWorldInfo::~PhysicsWorldInfo() { chipmunk_library::cpSpaceFree(_space); }

void PhysicsWorldInfo::addBody(cpBody* body) {
    if (!chipmunk_library::cpSpaceContainsBody(_space, body)) chipmunk_library::cpSpaceAddBody(_space, body);
}

void PhysicsWorldInfo::removeBody(cpBody* body) {
    if (chipmunk_library::cpSpaceContainsBody(_space, body)) chipmunk_library::cpSpaceRemoveBody(_space, body);
}

void PhysicsWorldInfo::addShape(const PhysicsShapeInfo& shape) {
    for (cpShape* s : shape.getShapes())
        if (!chipmunk_library::cpShapeGetSpace(s)) chipmunk_library::cpSpaceAddShape(_space, s);
}

void PhysicsWorldInfo::removeShape(const PhysicsShapeInfo& shape) {
    for (cpShape* s : shape.getShapes())
        if (chipmunk_library::cpSpaceContainsShape(_space, s)) chipmunk_library::cpSpaceRemoveShape(_space, s);
}

void PhysicsWorldInfo::addJoint(const PhysicsJointInfo& joint) {
    for (cpConstraint* c : joint.getJoints())
        if (!chipmunk_library::cpConstraintGetSpace(c)) chipmunk_library::cpSpaceAddConstraint(_space, c);
}

void PhysicsWorldInfo::removeJoint(const PhysicsJointInfo& joint) {
    for (cpConstraint* c : joint.getJoints())
        if (chipmunk_library::cpSpaceContainsConstraint(_space, c)) chipmunk_library::cpSpaceRemoveConstraint(_space, c);
}

}  // namespace stage
