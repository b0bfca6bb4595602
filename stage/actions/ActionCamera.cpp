/*
 * Turns a node by giving it a look-at matrix as its additional transform. Each setter stores its
 * vector and then rebuilds the whole matrix from all three, so the order of the setter calls does
 * not affect the final result. Vectors set before the action has a target are only stored, and
 * reach the node with the first setter call after the start.
 */
#include "stage/actions/ActionCamera.h"

#include "stage/actions/ReverseTime.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/scene/Node.h"

#include <cfloat>
#include <cmath>
#include <new>

namespace stage {
namespace {

bool isFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// The eye sits a tiny distance from the centre: with both at the origin there would be no viewing
// direction.
ActionCamera::ActionCamera() : _center(0, 0, 0), _eye(0, 0, FLT_EPSILON), _up(0, 1, 0) {}

void ActionCamera::setEye(const Vec3& eye) {
    _eye = eye;
    updateTransform();
}

void ActionCamera::setEye(float x, float y, float z) { setEye(Vec3(x, y, z)); }

void ActionCamera::setCenter(const Vec3& center) {
    _center = center;
    updateTransform();
}

void ActionCamera::setUp(const Vec3& up) {
    _up = up;
    updateTransform();
}

ActionCamera* ActionCamera::clone() const {
    auto* action = new (std::nothrow) ActionCamera();
    if (action) action->autorelease();
    return action;
}

ActionInterval* ActionCamera::reverse() const { return ReverseTime::create(const_cast<ActionCamera*>(this)); }

void ActionCamera::startWithTarget(Node* target) { ActionInterval::startWithTarget(target); }

void ActionCamera::updateTransform() {
    // A camera with a coordinate that is not a finite number would fill the matrix with NaN.
    if (_target == nullptr || !isFinite(_eye) || !isFinite(_center) || !isFinite(_up)) return;
    Mat4 look;
    Mat4::createLookAt(_eye, _center, _up, &look);

    const Vec2 anchor = _target->getAnchorPointInPoints();
    const bool hasAnchor = !anchor.equals(Vec2::ZERO);
    // With an anchor at (50, 20) the product is a translation by (50, 20), the look-at, then a
    // translation by (-50, -20), so the look-at acts about the anchor and not about the node's
    // origin.
    Mat4 m;  // identity
    if (hasAnchor) {
        Mat4 translation;
        Mat4::createTranslation(anchor.x, anchor.y, 0, &translation);
        m.multiply(translation);
    }
    m.multiply(look);
    if (hasAnchor) {
        Mat4 back;
        Mat4::createTranslation(-anchor.x, -anchor.y, 0, &back);
        m.multiply(back);
    }
    _target->setAdditionalTransform(&m);
}

}  // namespace stage
