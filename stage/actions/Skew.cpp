/*
 * Interpolates a node's two skew angles linearly from values captured when the action starts.
 * SkewTo keeps the end angles and derives start and delta on each start. SkewBy reuses that step
 * and then puts its own fixed amounts in place of the deltas, so one update serves both.
 */
#include "stage/actions/Skew.h"

#include "stage/actions/ActionSupport.h"
#include "stage/scene/Node.h"

#include <new>

namespace stage {

SkewTo* SkewTo::create(float duration, float sx, float sy) {
    auto* action = new (std::nothrow) SkewTo();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, sx, sy));
}

bool SkewTo::initWithDuration(float t, float sx, float sy) {
    ActionInterval::initWithDuration(t);
    _endSkewX = sx;
    _endSkewY = sy;
    return true;
}

SkewTo* SkewTo::clone() const { return create(_duration, _endSkewX, _endSkewY); }

SkewTo* SkewTo::reverse() const { return nullptr; }

void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    // X reduces by half a turn, Y by a whole one.
    angleStartAndDelta(target->getSkewX(), _endSkewX, 180, &_startSkewX, &_deltaX);
    angleStartAndDelta(target->getSkewY(), _endSkewY, 360, &_startSkewY, &_deltaY);
}

void SkewTo::update(float t) {
    if (!_target) return;
    _target->setSkewX(_startSkewX + _deltaX * t);
    _target->setSkewY(_startSkewY + _deltaY * t);
}

SkewBy* SkewBy::create(float duration, float deltaSkewX, float deltaSkewY) {
    auto* action = new (std::nothrow) SkewBy();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, deltaSkewX, deltaSkewY));
}

bool SkewBy::initWithDuration(float t, float sx, float sy) {
    SkewTo::initWithDuration(t, sx, sy);
    _skewX = sx;
    _skewY = sy;
    return true;
}

// Copies _skewX and _skewY rather than the end angles, which each start rewrites from the node.
SkewBy* SkewBy::clone() const { return create(_duration, _skewX, _skewY); }

SkewBy* SkewBy::reverse() const { return create(_duration, -_skewX, -_skewY); }

void SkewBy::startWithTarget(Node* target) {
    SkewTo::startWithTarget(target);
    if (!target) return;
    // The base call has just derived deltas wrapped to the shorter side. They are overwritten so
    // that an amount of 270 turns the full 270: from a start of 30 the node is at 165 halfway and
    // at 300 at the end.
    _deltaX = _skewX;
    _deltaY = _skewY;
    _endSkewX = _startSkewX + _deltaX;
    _endSkewY = _startSkewY + _deltaY;
}

}  // namespace stage
