#pragma once

#include "stage/actions/ActionInterval.h"

namespace stage {

// Runs an action on another node (the forced target) while itself being run on any node.
class TargetedAction : public ActionInterval {
public:
    // Null when action is null; target may be null.
    static TargetedAction* create(Node* target, FiniteTimeAction* action);

    ~TargetedAction() override;

    // Duration from the action; retains both.
    bool initWithTarget(Node* target, FiniteTimeAction* action);

    Node* getForcedTarget() const { return _forcedTarget; }
    void setForcedTarget(Node* forcedTarget);

    TargetedAction* clone() const override;
    // Null when the inner action has no reverse.
    TargetedAction* reverse() const override;
    // Starts the inner action on the forced target.
    void startWithTarget(Node* target) override;
    // Stops the inner action only: this action's own target stays set.
    void stop() override;
    void update(float t) override;

protected:
    TargetedAction() = default;

    FiniteTimeAction* _action = nullptr;  // retained
    Node* _forcedTarget = nullptr;        // retained when not null
};

}  // namespace stage
