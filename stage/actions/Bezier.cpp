/*
 * Moves a node along a cubic curve whose points are relative to where it starts. BezierBy is given
 * such offsets directly; BezierTo keeps absolute points and converts them at each start, after
 * which the inherited update serves both.
 */
#include "stage/actions/Bezier.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/TweenFunction.h"

#include <new>

namespace stage {

BezierBy* BezierBy::create(float t, const _stBezierConfig& c) {
    auto* action = new (std::nothrow) BezierBy();
    return autoreleaseOrDelete(action, action && action->initWithDuration(t, c));
}

bool BezierBy::initWithDuration(float t, const _stBezierConfig& c) {
    ActionInterval::initWithDuration(t);
    _config = c;
    return true;
}

BezierBy* BezierBy::clone() const { return create(_duration, _config); }

BezierBy* BezierBy::reverse() const {
    _stBezierConfig r;
    r.endPosition = -_config.endPosition;
    // The walk back begins at the old end, so each point is measured from there. End (10, 0) with
    // controls (2, 5) and (8, 5) becomes end (-10, 0) with controls (-2, 5) and (-8, 5).
    r.controlPoint_1 = _config.controlPoint_2 + (-_config.endPosition);
    r.controlPoint_2 = _config.controlPoint_1 + (-_config.endPosition);
    return create(_duration, r);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _stack.rebase(target);
}

void BezierBy::update(float t) {
    if (!_target) return;
    // The curve starts at 0 on each axis because the configuration holds offsets; the stack gets
    // the offset, not a position.
    const float x = tweenfunc::bezieratFunction(0, _config.controlPoint_1.x, _config.controlPoint_2.x, _config.endPosition.x, t);
    const float y = tweenfunc::bezieratFunction(0, _config.controlPoint_1.y, _config.controlPoint_2.y, _config.endPosition.y, t);
    _stack.write(_target, Vec2(x, y));
}

BezierTo* BezierTo::create(float t, const _stBezierConfig& c) {
    auto* action = new (std::nothrow) BezierTo();
    return autoreleaseOrDelete(action, action && action->initWithDuration(t, c));
}

bool BezierTo::initWithDuration(float t, const _stBezierConfig& c) {
    ActionInterval::initWithDuration(t);
    _toConfig = c;
    return true;
}

// Copies the absolute points, since the inherited configuration holds offsets that depend on one
// particular start.
BezierTo* BezierTo::clone() const { return create(_duration, _toConfig); }

BezierTo* BezierTo::reverse() const { return nullptr; }

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    if (!target) return;
    // Readable only after the base class start has rebased the stack. From (100, 50), an absolute
    // end of (130, 50) becomes the offset (30, 0).
    const Vec2 start = _stack.startPosition;
    _config.controlPoint_1 = _toConfig.controlPoint_1 - start;
    _config.controlPoint_2 = _toConfig.controlPoint_2 - start;
    _config.endPosition = _toConfig.endPosition - start;
}

}  // namespace stage
