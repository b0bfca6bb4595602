#pragma once

#include <chipmunk/chipmunk.h>

#include <vector>

namespace stage {

class PhysicsJoint;

// Owns the library constraints of one joint.
class PhysicsJointInfo {
public:
    explicit PhysicsJointInfo(PhysicsJoint* joint) : _joint(joint) {}
    ~PhysicsJointInfo() {
        for (cpConstraint* constraint : _joints) {
            if (cpSpace* space = cpConstraintGetSpace(constraint)) {
                if (!cpSpaceIsLocked(space)) cpSpaceRemoveConstraint(space, constraint);
            }
            cpConstraintFree(constraint);
        }
    }
    PhysicsJointInfo(const PhysicsJointInfo&) = delete;
    PhysicsJointInfo& operator=(const PhysicsJointInfo&) = delete;

    void add(cpConstraint* constraint) {
        if (constraint) _joints.push_back(constraint);
    }
    const std::vector<cpConstraint*>& getJoints() const { return _joints; }
    PhysicsJoint* getJoint() const { return _joint; }

private:
    std::vector<cpConstraint*> _joints;
    PhysicsJoint* _joint;
};

}  // namespace stage
