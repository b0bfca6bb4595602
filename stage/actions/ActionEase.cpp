/*
 * Drives an inner action through the ease's own start, update and stop, holding a reference to it
 * from a successful init until destruction.
 */
#include "stage/actions/ActionEase.h"

namespace stage {

ActionEase::~ActionEase() {
    if (_inner) _inner->release();
}

bool ActionEase::initWithAction(ActionInterval* action) {
    if (action == nullptr) return false;
    if (!initWithDuration(action->getDuration())) return false;
    setRetained(_inner, action);
    return true;
}

// The ease binds itself first, because the inner action is started on the ease's _target.
void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(_target);
}

void ActionEase::stop() {
    _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) { _inner->update(t); }

}  // namespace stage
