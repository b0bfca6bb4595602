/*
 * Interpolates a node's rotation between a start captured when the action starts and an end that
 * is either absolute or relative. Both actions store start and difference, and each update
 * computes start + difference * t afresh, so rounding does not build up and updates may come in
 * any order of t. The planar forms share one writer, which chooses between a plain rotation and
 * two skews; the relative action also has a 3D form with its own start and amount.
 */
#include "stage/actions/Rotate.h"

#include "stage/actions/ActionSupport.h"
#include "stage/scene/Node.h"

#include <new>

namespace stage {

namespace {

// One rotation when both axes agree, otherwise the two skew rotations.
void writeRotation(Node* target, float x, float y, bool sameAxes) {
    // With sameAxes set, y is ignored, so the caller must have made sure that it equals x.
    if (sameAxes) {
        target->setRotation(x);
    } else {
        target->setRotationSkewX(x);
        target->setRotationSkewY(y);
    }
}

}  // namespace

RotateTo* RotateTo::create(float duration, float dstAngle) { return create(duration, dstAngle, dstAngle); }

RotateTo* RotateTo::create(float duration, float dstAngleX, float dstAngleY) {
    auto* action = new (std::nothrow) RotateTo();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, dstAngleX, dstAngleY));
}

bool RotateTo::initWithDuration(float duration, float dstAngleX, float dstAngleY) {
    ActionInterval::initWithDuration(duration);
    _dstAngleX = dstAngleX;
    _dstAngleY = dstAngleY;
    return true;
}

// The copy takes the destination and not the captured start, so it turns from whatever angle its
// own target has when it starts.
RotateTo* RotateTo::clone() const { return create(_duration, _dstAngleX, _dstAngleY); }

RotateTo* RotateTo::reverse() const { return nullptr; }

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    // Each axis gets its own start and difference, because the two skews may differ: going from
    // 350 to 10 turns by 20 and not by -340.
    angleStartAndDelta(target->getRotationSkewX(), _dstAngleX, 360, &_startAngleX, &_diffAngleX);
    angleStartAndDelta(target->getRotationSkewY(), _dstAngleY, 360, &_startAngleY, &_diffAngleY);
}

void RotateTo::update(float t) {
    if (!_target) return;
    // Starts and differences are both compared, so the choice holds for the whole run. With starts
    // 0 and 0 but differences 90 and 45, the skew setters are used even at t = 0, where the angles
    // still agree.
    writeRotation(_target, _startAngleX + _diffAngleX * t, _startAngleY + _diffAngleY * t,
                  _startAngleX == _startAngleY && _diffAngleX == _diffAngleY);
}

RotateBy* RotateBy::create(float duration, float deltaAngle) { return create(duration, deltaAngle, deltaAngle); }

RotateBy* RotateBy::create(float duration, float deltaAngleX, float deltaAngleY) {
    auto* action = new (std::nothrow) RotateBy();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, deltaAngleX, deltaAngleY));
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D) {
    auto* action = new (std::nothrow) RotateBy();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, deltaAngle3D));
}

bool RotateBy::initWithDuration(float duration, float deltaAngleX, float deltaAngleY) {
    ActionInterval::initWithDuration(duration);
    _angleX = deltaAngleX;
    _angleY = deltaAngleY;
    return true;
}

bool RotateBy::initWithDuration(float duration, const Vec3& deltaAngle3D) {
    ActionInterval::initWithDuration(duration);
    _angle3D = deltaAngle3D;
    // This flag decides which set of fields the start, update, clone and reverse use.
    _is3D = true;
    return true;
}

RotateBy* RotateBy::clone() const {
    return _is3D ? create(_duration, _angle3D) : create(_duration, _angleX, _angleY);
}

RotateBy* RotateBy::reverse() const {
    return _is3D ? create(_duration, -_angle3D) : create(_duration, -_angleX, -_angleY);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    // Only the start that update will read is captured, which is why the form must not change
    // during a run.
    if (_is3D) {
        _startAngle3D = target->getRotation3D();
    } else {
        _startAngleX = target->getRotationSkewX();
        _startAngleY = target->getRotationSkewY();
    }
}

void RotateBy::update(float t) {
    if (!_target) return;
    if (_is3D) {
        _target->setRotation3D(Vec3(_startAngle3D.x + _angle3D.x * t, _startAngle3D.y + _angle3D.y * t,
                                    _startAngle3D.z + _angle3D.z * t));
        return;
    }
    writeRotation(_target, _startAngleX + _angleX * t, _startAngleY + _angleY * t,
                  _startAngleX == _startAngleY && _angleX == _angleY);
}

}  // namespace stage
