#pragma once

#include "stage/actions/ActionInterval.h"

namespace stage {

// Plays a copy of an action backwards: its update(t) becomes the copy's update(1 - t).
class ReverseTime : public ActionInterval {
public:
    // Holds a clone of action (never the action itself). Null when action is null.
    static ReverseTime* create(FiniteTimeAction* action);

    ~ReverseTime() override;

    // Holds action itself (retained), releasing any held before.
    bool initWithAction(FiniteTimeAction* action);

    ReverseTime* clone() const override;
    // A clone of the forward action. An instant forward action is not an interval, so it
    // comes as a one-member sequence over its clone, which plays the same.
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    ReverseTime() = default;

    FiniteTimeAction* _other = nullptr;  // retained: the forward action
};

}  // namespace stage
