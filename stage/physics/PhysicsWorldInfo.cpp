#include "stage/physics/PhysicsWorldInfo.h"

#include "stage/physics/PhysicsJointInfo.h"
#include "stage/physics/PhysicsShapeInfo.h"

namespace stage {

PhysicsWorldInfo::PhysicsWorldInfo() : _space(cpSpaceNew()) {}

PhysicsWorldInfo::~PhysicsWorldInfo() { cpSpaceFree(_space); }

void PhysicsWorldInfo::addBody(cpBody* body) {
    if (!cpSpaceContainsBody(_space, body)) cpSpaceAddBody(_space, body);
}

void PhysicsWorldInfo::removeBody(cpBody* body) {
    if (cpSpaceContainsBody(_space, body)) cpSpaceRemoveBody(_space, body);
}

void PhysicsWorldInfo::addShape(const PhysicsShapeInfo& shape) {
    for (cpShape* s : shape.getShapes())
        if (!cpShapeGetSpace(s)) cpSpaceAddShape(_space, s);
}

void PhysicsWorldInfo::removeShape(const PhysicsShapeInfo& shape) {
    for (cpShape* s : shape.getShapes())
        if (cpSpaceContainsShape(_space, s)) cpSpaceRemoveShape(_space, s);
}

void PhysicsWorldInfo::addJoint(const PhysicsJointInfo& joint) {
    for (cpConstraint* c : joint.getJoints())
        if (!cpConstraintGetSpace(c)) cpSpaceAddConstraint(_space, c);
}

void PhysicsWorldInfo::removeJoint(const PhysicsJointInfo& joint) {
    for (cpConstraint* c : joint.getJoints())
        if (cpSpaceContainsConstraint(_space, c)) cpSpaceRemoveConstraint(_space, c);
}

}  // namespace stage
