#include "stage/actions/ActionInterval.h"

#include <cfloat>

namespace stage {

bool ActionInterval::initWithDuration(float d) {
    _duration = d == 0 ? FLT_EPSILON : d;
    _elapsed = 0;
    _firstTick = true;
    return true;
}

bool ActionInterval::isDone() const { return _elapsed >= _duration; }

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0;
    _firstTick = true;
}

void ActionInterval::step(float dt) {
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0;
    } else {
        _elapsed += dt;
    }
    // A duration below FLT_EPSILON (set through setDuration) divides by FLT_EPSILON.
    const float duration = _duration < FLT_EPSILON ? FLT_EPSILON : _duration;
    const float t = _elapsed / duration;
    float clamped;
    if (t >= 1 || !(t < 1)) clamped = 1;  // not a number counts as the end
    else if (t > 0) clamped = t;
    else clamped = 0;
    update(clamped);
}

}  // namespace stage
