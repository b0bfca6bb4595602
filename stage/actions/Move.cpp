/*
 * Moves a node by writing a growing share of a fixed offset through a StackedPosition. MoveBy
 * holds the whole mechanism; MoveTo only works out the offset when it starts and inherits update
 * and reverse. A start must therefore come before the updates.
 */
#include "stage/actions/Move.h"

#include "stage/actions/ActionSupport.h"

#include <new>

namespace stage {

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition) {
    auto* action = new (std::nothrow) MoveBy();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, deltaPosition));
}

bool MoveBy::initWithDuration(float duration, const Vec2& deltaPosition) {
    ActionInterval::initWithDuration(duration);
    _positionDelta = deltaPosition;
    return true;
}

MoveBy* MoveBy::clone() const { return create(_duration, _positionDelta); }

MoveBy* MoveBy::reverse() const { return MoveBy::create(_duration, -_positionDelta); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _stack.rebase(target);
}

void MoveBy::update(float t) {
    // The share is taken from the full offset each time, not added up step by step: (100, 40) at t
    // = 0.25 writes (25, 10).
    if (_target) _stack.write(_target, _positionDelta * t);
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* action = new (std::nothrow) MoveTo();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, position));
}

bool MoveTo::initWithDuration(float duration, const Vec2& position) {
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const { return create(_duration, _endPosition); }

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // A target at (30, 10) with end (100, 50) gets the offset (70, 40). _endPosition is kept
    // apart, so a restart from elsewhere still aims at the same point.
    if (target) _positionDelta = _endPosition - target->getPosition();
}

}  // namespace stage
