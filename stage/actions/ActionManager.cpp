/*
 * Keeps its targets both in a map, for lookup, and in a linked list, for the order of the walk; an
 * element holds references to its node and its listed actions. The steps made by update() may call
 * back into the add and remove methods, so two things are put off: the element in _currentTarget
 * is only marked when its list empties, and the action in currentAction gets an extra reference
 * when it is removed. update() settles both afterwards. Removal does not call stop(); only an
 * action that finishes during the pass is stopped.
 */
#include "stage/actions/ActionManager.h"

#include "stage/actions/Action.h"
#include "stage/scene/Node.h"

#include <algorithm>

namespace stage {

ActionManager::~ActionManager() { removeAllActions(); }

// addAction refuses a null target, so null is not a key of the map and looking it up gives null.
_hashElement* ActionManager::findElement(const Node* target) const {
    auto found = _targets.find(target);
    return found == _targets.end() ? nullptr : found->second;
}

void ActionManager::actionAllocWithHashElement(_hashElement* element) {
    // Grows by doubling from 4.
    if (element->actions.capacity() == 0) element->actions.reserve(4);
    else if (element->actions.size() == element->actions.capacity())
        element->actions.reserve(element->actions.capacity() * 2);
}

// The element leaves the map and the linked list before anything is released, so a call back in
// from a destructor no longer finds it. The target is copied out because it is released after the
// element is deleted.
void ActionManager::deleteHashElement(_hashElement* element) {
    std::vector<Action*> actions;
    actions.swap(element->actions);
    _targets.erase(element->target);
    if (element->prev) element->prev->next = element->next;
    else _first = element->next;
    if (element->next) element->next->prev = element->prev;
    else _last = element->prev;
    Node* target = element->target;
    delete element;
    // Released once the element is gone: destructors may call back in.
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) (*it)->release();
    target->release();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    _hashElement* element = findElement(target);
    if (!element) {
        element = new _hashElement();
        element->paused = paused;
        target->retain();
        element->target = target;
        element->prev = _last;
        if (_last) _last->next = element;
        else _first = element;
        _last = element;
        _targets[target] = element;
    }
    actionAllocWithHashElement(element);
    action->retain();
    element->actions.push_back(action);
    // The action is listed before it starts, so a lookup by tag made from its start already finds
    // it.
    action->startWithTarget(target);
}

void ActionManager::removeAllActions() {
    // The targets are held while their elements go: releasing one node may destroy
    // others.
    std::vector<Node*> targets;
    // The targets are collected first because the removals below delete elements, which would
    // break a walk along the next pointers.
    for (_hashElement* element = _first; element; element = element->next) {
        element->target->retain();
        targets.push_back(element->target);
    }
    for (Node* target : targets) {
        // A target whose element has gone in the meantime is not found here, and only its extra
        // reference is dropped.
        removeAllActionsFromTarget(target);
        target->release();
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (!target) return;
    _hashElement* element = findElement(target);
    if (!element) return;
    // The action being stepped gets one extra reference, since releasing the list below could
    // otherwise destroy it while its own code still runs. The flag keeps a second removal from
    // taking another and tells update() to give this one back.
    if (element->currentAction && !element->currentActionRemoved &&
        std::find(element->actions.begin(), element->actions.end(), element->currentAction) !=
            element->actions.end()) {
        element->currentAction->retain();
        element->currentActionRemoved = true;
    }
    std::vector<Action*> actions;
    actions.swap(element->actions);
    // The pass still uses the current element after the step returns, so it is only marked here
    // and update() deletes it.
    if (element == _currentTarget) _currentTargetSalvaged = true;
    else deleteHashElement(element);
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) (*it)->release();
}

void ActionManager::removeActionAtIndex(ssize_t index, _hashElement* element) {
    Action* action = element->actions[static_cast<size_t>(index)];
    if (action == element->currentAction && !element->currentActionRemoved) {
        action->retain();
        element->currentActionRemoved = true;
    }
    // Say index 2 is being stepped and index 0 is removed: actionIndex becomes 1, and the loop
    // raises it to 2, where the former index 3 now stands. An action at index 0 that removes
    // itself leaves -1, which is why the index is signed.
    element->actions.erase(element->actions.begin() + index);
    // The pass in progress must not skip the action that moved into the freed place.
    if (element->actionIndex >= index) element->actionIndex--;
    if (element->actions.empty()) {
        if (element == _currentTarget) _currentTargetSalvaged = true;
        else deleteHashElement(element);
    }
    action->release();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    // Looked up by the original target because stop() clears the plain one, and update() removes a
    // finished action after stopping it.
    _hashElement* element = findElement(action->getOriginalTarget());
    if (!element) return;
    auto found = std::find(element->actions.begin(), element->actions.end(), action);
    if (found != element->actions.end()) removeActionAtIndex(found - element->actions.begin(), element);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    _hashElement* element = findElement(target);
    if (!element) return;
    for (size_t i = 0; i < element->actions.size(); ++i) {
        Action* action = element->actions[i];
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(static_cast<ssize_t>(i), element);
            // Must return at once: the removal may have deleted the element together with the list
            // being walked.
            return;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    _hashElement* element = findElement(target);
    if (!element) return nullptr;
    for (Action* action : element->actions)
        if (action->getTag() == tag) return action;
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    _hashElement* element = findElement(target);
    return element ? static_cast<ssize_t>(element->actions.size()) : 0;
}

void ActionManager::pauseTarget(Node* target) {
    if (_hashElement* element = findElement(target)) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (_hashElement* element = findElement(target)) element->paused = false;
}

Vector<Node*> ActionManager::pauseAllRunningActions() {
    Vector<Node*> paused;
    for (_hashElement* element = _first; element; element = element->next) {
        // Targets that were paused before are left out, so handing the result to resumeTargets
        // does not wake them.
        if (element->paused) continue;
        element->paused = true;
        paused.pushBack(element->target);
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targets) {
    for (Node* target : targets) resumeTarget(target);
}

void ActionManager::update(float dt) {
    _hashElement* element = _first;
    _currentTarget = element;
    _currentTargetSalvaged = false;
    while (element) {
        // Read once for each element: a target paused by one of its own actions still has its
        // remaining actions stepped in this pass.
        if (!element->paused) {
            for (element->actionIndex = 0; element->actionIndex < static_cast<ssize_t>(element->actions.size());
                 element->actionIndex++) {
                // Copied out of the list, since the step may add actions and make the vector
                // reallocate.
                Action* action = element->actions[static_cast<size_t>(element->actionIndex)];
                element->currentAction = action;
                element->currentActionRemoved = false;
                action->step(dt);
                if (element->currentActionRemoved) {
                    // Removed during its own step: only the extra reference holds it.
                    element->currentAction = nullptr;
                    element->currentActionRemoved = false;
                    action->release();
                } else if (action->isDone()) {
                    // currentAction stays set during this call, so that a removal made from inside
                    // stop() is noticed.
                    action->stop();
                    if (element->currentActionRemoved) {
                        // Its stop removed it (stopping all of its node's actions, say): drop
                        // the extra reference instead of removing it a second time.
                        element->currentActionRemoved = false;
                        element->currentAction = nullptr;
                        action->release();
                    } else {
                        // Cleared first so that removeActionAtIndex treats this as an ordinary
                        // removal and takes no extra reference.
                        element->currentAction = nullptr;
                        removeAction(action);
                    }
                }
                element->currentAction = nullptr;
            }
        }
        // Read only after the steps, which may have appended targets or deleted the element that
        // used to follow.
        _hashElement* next = element->next;
        // The list is tested again because a step may empty it and then add a new action; the
        // element must then stay.
        const bool drop = _currentTargetSalvaged && element->actions.empty();
        // The successor becomes current before this element goes: releasing this target
        // may run destructors that empty the successor, which must then wait for its
        // own pass instead of being deleted under us.
        _currentTarget = next;
        _currentTargetSalvaged = false;
        if (drop) deleteHashElement(element);
        element = next;
    }
    _currentTarget = nullptr;
}

}  // namespace stage
