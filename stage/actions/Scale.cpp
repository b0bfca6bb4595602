/*
 * Interpolates a node's scale per axis from the values found at start. The relative action reuses
 * the absolute one's fields and update, and differs in how it computes the deltas at start,
 * treating the stored end values as factors. Update needs only start and delta, so it serves both.
 */
#include "stage/actions/Scale.h"

#include "stage/actions/ActionSupport.h"
#include "stage/scene/Node.h"

#include <new>

namespace stage {

ScaleTo* ScaleTo::create(float duration, float s) { return create(duration, s, s, s); }

// The z end value of 1 is absolute here: a target with another z scale is brought to 1.
ScaleTo* ScaleTo::create(float duration, float sx, float sy) { return create(duration, sx, sy, 1.0f); }

ScaleTo* ScaleTo::create(float duration, float sx, float sy, float sz) {
    auto* action = new (std::nothrow) ScaleTo();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, sx, sy, sz));
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz) {
    ActionInterval::initWithDuration(duration);
    _endScaleX = sx;
    _endScaleY = sy;
    _endScaleZ = sz;
    return true;
}

ScaleTo* ScaleTo::clone() const { return create(_duration, _endScaleX, _endScaleY, _endScaleZ); }

ScaleTo* ScaleTo::reverse() const { return nullptr; }

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float t) {
    if (!_target) return;
    _target->setScaleX(_startScaleX + _deltaX * t);
    _target->setScaleY(_startScaleY + _deltaY * t);
    _target->setScaleZ(_startScaleZ + _deltaZ * t);
}

ScaleBy* ScaleBy::create(float duration, float s) { return create(duration, s, s, s); }

// Here the 1 is a factor, so the target's z scale is left as it was.
ScaleBy* ScaleBy::create(float duration, float sx, float sy) { return create(duration, sx, sy, 1.0f); }

ScaleBy* ScaleBy::create(float duration, float sx, float sy, float sz) {
    auto* action = new (std::nothrow) ScaleBy();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, sx, sy, sz));
}

ScaleBy* ScaleBy::clone() const { return create(_duration, _endScaleX, _endScaleY, _endScaleZ); }

// Reciprocal factors undo the change: after a factor of 4, the reverse multiplies by 0.25.
ScaleBy* ScaleBy::reverse() const { return create(_duration, 1 / _endScaleX, 1 / _endScaleY, 1 / _endScaleZ); }

void ScaleBy::startWithTarget(Node* target) {
    // The base call must come first: it captures the start scales, but its deltas treat the
    // factors as absolute ends. With start 2 and factor 3 it leaves a delta of 1, which is
    // replaced below by 2 * 3 - 2 = 4, ending at 6.
    ScaleTo::startWithTarget(target);
    if (!target) return;
    _deltaX = _startScaleX * _endScaleX - _startScaleX;
    _deltaY = _startScaleY * _endScaleY - _startScaleY;
    _deltaZ = _startScaleZ * _endScaleZ - _startScaleZ;
}

}  // namespace stage
