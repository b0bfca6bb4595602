/*
 * Feeds a float to a delegate rather than changing the node itself: the two end points are stored
 * at initialisation, their difference is taken at the start, and each update turns the progress
 * into a value.
 */
#include "stage/actions/ActionTween.h"

#include "stage/actions/ActionSupport.h"
#include "stage/scene/Node.h"

#include <new>

namespace stage {

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to) {
    auto* action = new (std::nothrow) ActionTween();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, key, from, to));
}

bool ActionTween::initWithDuration(float duration, const std::string& key, float from, float to) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _key = key;
    _to = to;
    _from = from;
    return true;
}

ActionTween* ActionTween::clone() const { return create(_duration, _key, _from, _to); }

ActionTween* ActionTween::reverse() const { return create(_duration, _key, _to, _from); }

void ActionTween::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Update depends on this difference, so the start must come first. From 10 to 4 gives -6, and
    // t = 0.5 then yields 4 + 6 * 0.5 = 7.
    _delta = _to - _from;
}

void ActionTween::update(float t) {
    // The cast gives null for a null target as well as for a node without the interface, so both
    // cases pass quietly.
    auto* delegate = dynamic_cast<ActionTweenDelegate*>(_target);
    // The value from t alone: 1 gives exactly `to`.
    if (delegate) delegate->updateTweenAction(_to - _delta * (1 - t), std::string(_key));
}

}  // namespace stage
