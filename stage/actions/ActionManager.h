#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"

#include <sys/types.h>

#include <unordered_map>
#include <vector>

namespace stage {

class Action;
class Node;

// Per-target record of the action manager.
struct _hashElement {
    std::vector<Action*> actions;  // in the order added; each entry retained
    Node* target = nullptr;        // retained while the element exists
    ssize_t actionIndex = 0;       // the action being stepped during this element's pass
    Action* currentAction = nullptr;
    bool currentActionRemoved = false;  // removed during its own step; one extra retain holds it
    bool paused = false;
    _hashElement* prev = nullptr;  // table order: the order the targets were first added
    _hashElement* next = nullptr;
};

// Runs the actions of every node once a frame. Targets are walked in the order they
// were first added, each target's actions in the order they were added. Actions may
// start, stop and remove other actions, themselves and whole targets from inside their
// own step: what is removed during the pass stays alive until its turn ends, actions
// added during the pass to the current target or to a target still to come are stepped
// in the same pass. Main thread only.
class ActionManager : public Ref {
public:
    ActionManager() = default;
    ~ActionManager() override;

    // Appends the action (retained; an action already in the list is appended again)
    // and starts it on the target, even when the target is paused. `paused` applies only
    // to a target that has no element yet. Both must be non-null.
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    // Null target: nothing.
    void removeAllActionsFromTarget(Node* target);
    // Removes the first occurrence of the action from its original target's list.
    void removeAction(Action* action);
    // Removes the target's first action with that tag whose original target is target.
    void removeActionByTag(int tag, Node* target);
    // The target's first action with that tag, or null.
    Action* getActionByTag(int tag, const Node* target) const;
    // Paused actions included; 0 for a target without actions.
    ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;

    // A target without actions is ignored: nothing is remembered for it.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Pauses every running target and returns exactly those, in table order.
    Vector<Node*> pauseAllRunningActions();
    void resumeTargets(const Vector<Node*>& targets);

    // The per-frame pass.
    void update(float dt);

protected:
    void actionAllocWithHashElement(_hashElement* element);
    void removeActionAtIndex(ssize_t index, _hashElement* element);
    void deleteHashElement(_hashElement* element);

    _hashElement* findElement(const Node* target) const;

    std::unordered_map<const Node*, _hashElement*> _targets;
    _hashElement* _first = nullptr;
    _hashElement* _last = nullptr;
    _hashElement* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;  // the current element's list became empty during its pass
};

}  // namespace stage
