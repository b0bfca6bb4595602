/*
 * Moves a target along a straight offset with parabolic hops added to its height. Each update
 * works out the whole displacement from the progress t and hands it to the stacked position, which
 * is rebased at the start. The absolute kind reuses all of this and only works out its offset when
 * it starts.
 */
#include "stage/actions/Jump.h"

#include "stage/actions/ActionSupport.h"

#include <cmath>
#include <new>

namespace stage {

JumpBy* JumpBy::create(float duration, const Vec2& position, float height, int jumps) {
    auto* action = new (std::nothrow) JumpBy();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, position, height, jumps));
}

bool JumpBy::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    ActionInterval::initWithDuration(duration);
    // A negative count would leave the jump without parameters: it becomes a jump of
    // nothing, zero jumps high.
    if (jumps < 0) return true;
    _delta = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpBy* JumpBy::clone() const { return create(_duration, _delta, _height, _jumps); }

JumpBy* JumpBy::reverse() const { return create(_duration, -_delta, _height, _jumps); }

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _stack.rebase(target);
}

void JumpBy::update(float t) {
    if (!_target) return;
    // The progress within the current hop: with 2 jumps, t = 0.25 gives 0.5. At t = 1 it is 0
    // again, so the move ends exactly on the offset.
    const float frac = std::fmod(t * static_cast<float>(_jumps), 1.0f);
    // The factor 4 makes the peak equal the height, as 4 * 0.5 * 0.5 is 1.
    float y = _height * 4 * frac * (1 - frac);
    y += _delta.y * t;
    const float x = _delta.x * t;
    _stack.write(_target, Vec2(x, y));
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    auto* action = new (std::nothrow) JumpTo();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, position, height, jumps));
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    // The offset is unknown until there is a target, so zero stands in for it.
    JumpBy::initWithDuration(duration, Vec2::ZERO, height, jumps);
    if (jumps >= 0) _endPosition = position;
    return true;
}

JumpTo* JumpTo::clone() const { return create(_duration, _endPosition, _height, _jumps); }

JumpTo* JumpTo::reverse() const { return nullptr; }

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // Must follow the base start, which sets the start position: from (100, 50) to (300, 50) the
    // offset is (200, 0).
    if (target) _delta = _endPosition - _stack.startPosition;
}

}  // namespace stage
