#pragma once

#include "stage/actions/ActionInterval.h"

namespace stage {

// Runs its inner action over and over and never finishes; it ends only when removed.
// The inner action is stepped on its own clock, and the time by which a frame overshoots
// the end of one round is carried into the next round.
class RepeatForever : public ActionInterval {
public:
    // Null when action is null. The repeat's own duration stays 0.
    static RepeatForever* create(ActionInterval* action);

    ~RepeatForever() override;

    bool initWithAction(ActionInterval* action);

    ActionInterval* getInnerAction() const { return _innerAction; }
    void setInnerAction(ActionInterval* action);

    RepeatForever* clone() const override;
    // Null when the inner action has no reverse.
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return false; }

protected:
    RepeatForever() = default;

    ActionInterval* _innerAction = nullptr;  // retained
};

}  // namespace stage
