/*
 * Wraps an interval action and scales the time it is stepped with, leaving start, stop and
 * completion to the inner action.
 */
#include "stage/actions/Speed.h"

#include "stage/actions/ActionSupport.h"

#include <new>

namespace stage {

Speed* Speed::create(ActionInterval* action, float speed) {
    auto* result = new (std::nothrow) Speed();
    return autoreleaseOrDelete(result, result && result->initWithAction(action, speed));
}

Speed::~Speed() {
    if (_innerAction) _innerAction->release();
}

bool Speed::initWithAction(ActionInterval* action, float speed) {
    if (action == nullptr) return false;
    setInnerAction(action);
    _speed = speed;
    return true;
}

// Swaps the retained pointer only; neither the old nor the new action is started or stopped here.
void Speed::setInnerAction(ActionInterval* action) { setRetained(_innerAction, action); }

Speed* Speed::clone() const { return Speed::create(_innerAction->clone(), _speed); }

// A null reverse is turned down by initWithAction, so create then returns null as well.
Speed* Speed::reverse() const { return Speed::create(_innerAction->reverse(), _speed); }

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Speed::stop() {
    _innerAction->stop();
    Action::stop();
}

// At speed 2 a frame of 0.1 seconds advances the inner action by 0.2; at speed 0 it stands still.
void Speed::step(float dt) { _innerAction->step(dt * _speed); }

bool Speed::isDone() const { return _innerAction->isDone(); }

}  // namespace stage
