#pragma once

#include "stage/actions/ActionInterval.h"

namespace stage {

// Runs a ProgressTimer's percentage (0 … 100; the timer clamps, the actions do not) from
// what the timer shows at start to a given value. A target that is not a ProgressTimer
// is left alone.
class ProgressTo : public ActionInterval {
public:
    // Null when percent is not a finite number or the duration is NaN.
    static ProgressTo* create(float duration, float percent);

    bool initWithDuration(float duration, float percent);

    ProgressTo* clone() const override;
    // Null: the start value is only known at start.
    ProgressTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ProgressTo() = default;

    float _to = 0;
    float _from = 0;
};

// Runs a ProgressTimer's percentage from one given value to another.
class ProgressFromTo : public ActionInterval {
public:
    // Null when either percentage is not a finite number or the duration is NaN.
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);

    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

    ProgressFromTo* clone() const override;
    // The same run backwards: from the end value to the start value.
    ProgressFromTo* reverse() const override;
    void update(float t) override;

protected:
    ProgressFromTo() = default;

    float _to = 0;
    float _from = 0;
};

}  // namespace stage
