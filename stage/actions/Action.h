#pragma once

#include "stage/foundation/Clonable.h"
#include "stage/foundation/Ref.h"

#include <string>

namespace stage {

class Node;

// Something that changes one node over time. The action manager starts it on its node,
// then steps it once a frame until isDone(), then stops it. Neither target pointer keeps
// the node alive: the action manager retains the node while it has actions.
class Action : public Ref, public Clonable {
public:
    // The tag of an action that has none.
    static constexpr int INVALID_TAG = -1;

    ~Action() override = default;

    // "<Action | Tag = %d" (no closing bracket).
    virtual std::string description() const;
    // An idle copy with the same parameters: no target, tag INVALID_TAG.
    Action* clone() const override = 0;
    // The action that plays the opposite change, or null when there is none.
    virtual Action* reverse() const = 0;
    virtual bool isDone() const { return true; }
    // Binds the action to its node (both target and original target).
    virtual void startWithTarget(Node* target);
    // Forgets the target; the original target stays.
    virtual void stop();
    // Advances by dt seconds (called once a frame).
    virtual void step(float dt);
    // Applies the normalised time: progress 0 at the start, 1 at the end.
    virtual void update(float progress);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    // The node given to the last startWithTarget; survives stop().
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* originalTarget) { _originalTarget = originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action() = default;

    Node* _originalTarget = nullptr;
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
};

// An action with a duration in seconds.
class FiniteTimeAction : public Action {
public:
    ~FiniteTimeAction() override = default;

    float getDuration() const { return _duration; }
    // Stored as given.
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;

protected:
    FiniteTimeAction() = default;

    float _duration = 0;
};

}  // namespace stage
