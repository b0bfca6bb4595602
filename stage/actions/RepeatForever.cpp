/*
 * Keeps one retained inner action running round after round. A frame's time goes straight to the
 * inner action's step, and when that action reports done it is restarted on the same target and
 * given the time left over. Cloning and reversing wrap a clone or reverse of the inner action in a
 * new repeat.
 */
#include "stage/actions/RepeatForever.h"

#include "stage/actions/ActionSupport.h"

#include <cmath>
#include <new>

namespace stage {

RepeatForever* RepeatForever::create(ActionInterval* action) {
    auto* repeat = new (std::nothrow) RepeatForever();
    return autoreleaseOrDelete(repeat, repeat && repeat->initWithAction(action));
}

RepeatForever::~RepeatForever() {
    if (_innerAction) _innerAction->release();
}

bool RepeatForever::initWithAction(ActionInterval* action) {
    if (action == nullptr) return false;
    setInnerAction(action);
    return true;
}

void RepeatForever::setInnerAction(ActionInterval* action) { setRetained(_innerAction, action); }

RepeatForever* RepeatForever::clone() const { return RepeatForever::create(_innerAction->clone()); }

RepeatForever* RepeatForever::reverse() const { return RepeatForever::create(_innerAction->reverse()); }

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    _innerAction->step(dt);
    if (!_innerAction->isDone()) return;
    const float duration = _innerAction->getDuration();
    float diff = _innerAction->getElapsed() - duration;
    // A frame longer than a whole further round drops the full rounds and keeps the remainder:
    // with a duration of 0.1 and 0.25 left over, the next round starts 0.05 in.
    if (diff > duration) diff = std::fmod(diff, duration);
    _innerAction->startWithTarget(_target);
    // The fresh round's first step applies its start; the second carries the overshoot.
    _innerAction->step(0.0f);
    _innerAction->step(diff);
}

}  // namespace stage
