/*
 * Forwards start, stop and progress to an inner action that works on a fixed node, while the outer
 * action is timed on whichever node runs it. The duration is copied from the inner action at init,
 * so both cover the same span.
 */
#include "stage/actions/TargetedAction.h"

#include "stage/actions/ActionSupport.h"
#include "stage/scene/Node.h"

#include <new>

namespace stage {

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action) {
    auto* targeted = new (std::nothrow) TargetedAction();
    return autoreleaseOrDelete(targeted, targeted && targeted->initWithTarget(target, action));
}

TargetedAction::~TargetedAction() {
    if (_forcedTarget) _forcedTarget->release();
    if (_action) _action->release();
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action) {
    if (action == nullptr) return false;
    initWithDuration(action->getDuration());
    setForcedTarget(target);
    setRetained(_action, action);
    return true;
}

// A node set while the action runs is not passed on to the inner action until the next start.
void TargetedAction::setForcedTarget(Node* forcedTarget) { setRetained(_forcedTarget, forcedTarget); }

// The copy shares the forced node but gets its own inner action.
TargetedAction* TargetedAction::clone() const { return create(_forcedTarget, _action->clone()); }

TargetedAction* TargetedAction::reverse() const { return create(_forcedTarget, _action->reverse()); }

void TargetedAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _action->startWithTarget(_forcedTarget);
}

void TargetedAction::stop() { _action->stop(); }

void TargetedAction::update(float t) { _action->update(t); }

}  // namespace stage
