#pragma once

#include "stage/foundation/Ref.h"

namespace stage {

class Node;

// Something that changes a node over time. The action manager steps it once a frame
// until isDone(), then stops it.
class Action : public Ref {
public:
    // The tag of an action that has none.
    static constexpr int INVALID_TAG = -1;

    ~Action() override = default;

    // True once the action has nothing left to do; the plain action is done at once.
    virtual bool isDone() const { return true; }
    // Binds the action to its node; called by the action manager when it is added.
    virtual void startWithTarget(Node* target);
    // Called when the action is done or removed; forgets the current target.
    virtual void stop();
    // Advances by dt seconds (called once a frame).
    virtual void step(float dt);
    // Applies progress `time` in 0 ... 1.
    virtual void update(float time);

    // The node the action acts on, null while it is not running (not retained).
    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    // The node the action was started on; stays set after stop().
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
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

protected:
    FiniteTimeAction() = default;

    float _duration = 0;
};

}  // namespace stage
