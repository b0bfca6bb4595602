#pragma once

#include "stage/actions/ActionInterval.h"

namespace stage {

// Runs an interval action faster or slower: each frame's time is multiplied by the
// speed before the inner action is stepped. It has no duration, so it cannot be a member
// of a sequence or spawn.
class Speed : public Action {
public:
    // Null when action is null.
    static Speed* create(ActionInterval* action, float speed);

    ~Speed() override;

    bool initWithAction(ActionInterval* action, float speed);

    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _innerAction; }
    void setInnerAction(ActionInterval* action);

    Speed* clone() const override;
    // Null when the inner action has no reverse.
    Speed* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    // The inner action's.
    bool isDone() const override;

protected:
    Speed() = default;

    float _speed = 0;
    ActionInterval* _innerAction = nullptr;  // retained
};

}  // namespace stage
