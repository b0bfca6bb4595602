#pragma once

#include "stage/actions/Action.h"

namespace stage {

// An action that runs over its duration: the first step applies update(0), each later
// step adds its dt to the elapsed time, and the step in which the elapsed time reaches
// the duration applies update(1) and ends it.
class ActionInterval : public FiniteTimeAction {
public:
    ~ActionInterval() override = default;

    // Seconds since the first step.
    float getElapsed() const { return _elapsed; }

    // A duration of exactly 0 becomes FLT_EPSILON.
    bool initWithDuration(float d);

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    // Only the grid effects with an amplitude have one; these do nothing.
    void setAmplitudeRate(float amplitudeRate) {}
    float getAmplitudeRate() { return 0; }

    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;

protected:
    ActionInterval() = default;

    float _elapsed = 0;
    bool _firstTick = true;
};

}  // namespace stage
