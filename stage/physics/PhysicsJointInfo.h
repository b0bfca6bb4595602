/*
 * Keeps the library constraints that make up one joint and, when destroyed, takes them out of
 * their space and frees them.
 */
#pragma once

#include "stage/physics/ChipmunkLibrary.h"

#include <vector>

namespace stage {

class PhysicsJoint;

// Owns the library constraints of one joint.
class PhysicsJointInfo {
public:
    explicit PhysicsJointInfo(PhysicsJoint* joint) : _joint(joint) {}
    ~PhysicsJointInfo() {
        for (cpConstraint* constraint : _joints) {
            if (cpSpace* space = chipmunk_library::cpConstraintGetSpace(constraint)) {
                if (!chipmunk_library::cpSpaceIsLocked(space)) chipmunk_library::cpSpaceRemoveConstraint(space, constraint);
            }
            chipmunk_library::cpConstraintFree(constraint);
        }
    }
    // A copy would free the same constraints a second time.
    PhysicsJointInfo(const PhysicsJointInfo&) = delete;
    PhysicsJointInfo& operator=(const PhysicsJointInfo&) = delete;

    void add(cpConstraint* constraint) {
        // A null from a failed creation is dropped here, so users of getJoints() need no null
        // test.
        if (constraint) _joints.push_back(constraint);
    }
    const std::vector<cpConstraint*>& getJoints() const { return _joints; }
    PhysicsJoint* getJoint() const { return _joint; }

private:
    std::vector<cpConstraint*> _joints;
    // Points back to the joint and does not own it.
    PhysicsJoint* _joint;
};

}  // namespace stage
