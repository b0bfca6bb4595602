#pragma once

#include "stage/actions/ActionInterval.h"
#include "stage/foundation/math/Vec3.h"

namespace stage {

// Turns its target in 3D through the node's additional transform: a look-at camera (eye,
// centre, up) applied about the node's anchor point. The node's own position, scale and
// rotation stay; nothing is undone at stop. A plain ActionCamera changes nothing over time.
class ActionCamera : public ActionInterval {
public:
    // Eye (0, 0, FLT_EPSILON), centre (0, 0, 0), up (0, 1, 0), duration 0.
    ActionCamera();

    // Each setter stores the vector and applies the camera to the target at once (only
    // stored while the action has no target).
    void setEye(const Vec3& eye);
    void setEye(float x, float y, float z);
    void setCenter(const Vec3& center);
    void setUp(const Vec3& up);
    const Vec3& getEye() const { return _eye; }
    const Vec3& getCenter() const { return _center; }
    const Vec3& getUp() const { return _up; }

    // A camera in its default state: nothing of this one is copied.
    ActionCamera* clone() const override;
    // Plays a clone of this action backwards.
    ActionInterval* reverse() const override;
    // Does not apply the camera.
    void startWithTarget(Node* target) override;

protected:
    // Sets the target's additional transform to the look-at matrix about its anchor point;
    // leaves it when a camera vector holds a value that is not a finite number.
    void updateTransform();

    Vec3 _center;
    Vec3 _eye;
    Vec3 _up;
};

}  // namespace stage
