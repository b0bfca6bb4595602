#pragma once

#include "stage/foundation/Ref.h"

#include <sys/types.h>

#include <unordered_map>
#include <vector>

namespace stage {

class Action;
class Node;

// Runs the actions of every node. Targets are walked in the order they were first
// added, each target's actions in the order they were added. Actions and targets may be
// added and removed from inside a step: what is removed during the walk stays alive
// until its turn ends.
class ActionManager : public Ref {
public:
    ActionManager() = default;
    ~ActionManager() override;

    // Retains the action and starts it on the target. `paused` applies only to a target
    // that has no entry yet.
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    // Removes the action from its original target's list.
    void removeAction(Action* action);
    // Removes the target's first action with that tag.
    void removeActionByTag(int tag, Node* target);
    // The target's first action with that tag, or null.
    Action* getActionByTag(int tag, const Node* target) const;
    ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    // Steps every action of every target that is not paused by dt seconds.
    void update(float dt);

private:
    struct Entry {
        Node* target = nullptr;          // retained
        std::vector<Action*> actions;    // retained
        ssize_t actionIndex = 0;         // the action being stepped
        Action* currentAction = nullptr;
        bool currentActionSalvaged = false;  // removed while stepped; an extra reference holds it
        bool paused = false;
        Entry* prev = nullptr;
        Entry* next = nullptr;
    };

    Entry* findEntry(const Node* target) const;
    void removeActionAtIndex(ssize_t index, Entry* entry);
    void deleteEntry(Entry* entry);

    std::unordered_map<const Node*, Entry*> _targets;
    Entry* _first = nullptr;  // entries in the order their targets were first added
    Entry* _last = nullptr;
    Entry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
};

}  // namespace stage
