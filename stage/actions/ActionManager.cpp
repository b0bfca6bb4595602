#include "stage/actions/ActionManager.h"

#include "stage/actions/Action.h"
#include "stage/scene/Node.h"

#include <algorithm>

namespace stage {

ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Entry* ActionManager::findEntry(const Node* target) const {
    auto found = _targets.find(target);
    return found == _targets.end() ? nullptr : found->second;
}

void ActionManager::deleteEntry(Entry* entry) {
    for (Action* action : entry->actions) action->release();
    entry->actions.clear();
    _targets.erase(entry->target);
    if (entry->prev) entry->prev->next = entry->next;
    else _first = entry->next;
    if (entry->next) entry->next->prev = entry->prev;
    else _last = entry->prev;
    Node* target = entry->target;
    delete entry;
    // Last: releasing the target may destroy it, and its destructor may call back in.
    target->release();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Entry* entry = findEntry(target);
    if (!entry) {
        entry = new Entry();
        entry->paused = paused;
        target->retain();
        entry->target = target;
        entry->prev = _last;
        if (_last) _last->next = entry;
        else _first = entry;
        _last = entry;
        _targets[target] = entry;
    }
    if (entry->actions.empty()) entry->actions.reserve(4);
    action->retain();
    entry->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActions() {
    std::vector<Node*> targets;
    for (Entry* entry = _first; entry; entry = entry->next) {
        entry->target->retain();
        targets.push_back(entry->target);
    }
    for (Node* target : targets) {
        removeAllActionsFromTarget(target);
        target->release();
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (!target) return;
    Entry* entry = findEntry(target);
    if (!entry) return;
    if (entry->currentAction && !entry->currentActionSalvaged &&
        std::find(entry->actions.begin(), entry->actions.end(), entry->currentAction) != entry->actions.end()) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    std::vector<Action*> actions;
    actions.swap(entry->actions);
    if (_currentTarget == entry) _currentTargetSalvaged = true;
    else deleteEntry(entry);
    // Released after the bookkeeping: an action's destructor may call back in.
    for (Action* action : actions) action->release();
}

void ActionManager::removeActionAtIndex(ssize_t index, Entry* entry) {
    Action* action = entry->actions[static_cast<size_t>(index)];
    if (action == entry->currentAction && !entry->currentActionSalvaged) {
        action->retain();
        entry->currentActionSalvaged = true;
    }
    entry->actions.erase(entry->actions.begin() + index);
    // Keep the walk of update() on the action that follows the removed one.
    if (entry->actionIndex >= index) entry->actionIndex--;
    if (entry->actions.empty()) {
        if (_currentTarget == entry) _currentTargetSalvaged = true;
        else deleteEntry(entry);
    }
    action->release();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Entry* entry = findEntry(action->getOriginalTarget());
    if (!entry) return;
    auto found = std::find(entry->actions.begin(), entry->actions.end(), action);
    if (found != entry->actions.end()) removeActionAtIndex(found - entry->actions.begin(), entry);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* entry = findEntry(target);
    if (!entry) return;
    for (size_t i = 0; i < entry->actions.size(); ++i) {
        Action* action = entry->actions[i];
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(static_cast<ssize_t>(i), entry);
            break;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* entry = findEntry(target);
    if (!entry) return nullptr;
    for (Action* action : entry->actions)
        if (action->getTag() == tag) return action;
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* entry = findEntry(target);
    return entry ? static_cast<ssize_t>(entry->actions.size()) : 0;
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* entry = findEntry(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* entry = findEntry(target)) entry->paused = false;
}

void ActionManager::update(float dt) {
    Entry* entry = _first;
    _currentTarget = entry;
    _currentTargetSalvaged = false;
    while (entry) {
        if (!entry->paused) {
            for (entry->actionIndex = 0; entry->actionIndex < static_cast<ssize_t>(entry->actions.size());
                 entry->actionIndex++) {
                Action* action = entry->actions[static_cast<size_t>(entry->actionIndex)];
                entry->currentAction = action;
                entry->currentActionSalvaged = false;
                action->step(dt);
                if (entry->currentActionSalvaged) {
                    // Removed during its own step: drop the reference that kept it alive.
                    entry->currentAction = nullptr;
                    entry->currentActionSalvaged = false;
                    action->release();
                } else if (action->isDone()) {
                    action->stop();
                    entry->currentAction = nullptr;
                    removeAction(action);
                }
                entry->currentAction = nullptr;
            }
        }
        Entry* next = entry->next;
        const bool drop = _currentTargetSalvaged && entry->actions.empty();
        // The next entry becomes current before this one is dropped: releasing this
        // target may run destructors that remove the next target's actions.
        _currentTarget = next;
        _currentTargetSalvaged = false;
        if (drop) deleteEntry(entry);
        entry = next;
    }
    _currentTarget = nullptr;
}

}  // namespace stage
