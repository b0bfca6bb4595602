#pragma once

#include "stage/actions/ActionInterval.h"

namespace stage {

// Runs its inner action a number of times, one round after the other. An instant inner
// action runs one time fewer than the count (and never below zero times).
class Repeat : public ActionInterval {
public:
    // The inner action must not be null.
    static Repeat* create(FiniteTimeAction* action, unsigned int times);

    ~Repeat() override;

    bool initWithAction(FiniteTimeAction* action, unsigned int times);

    FiniteTimeAction* getInnerAction() const { return _innerAction; }
    // Changes only the inner action: duration, count and instant flag stay as computed
    // from the first one.
    void setInnerAction(FiniteTimeAction* action);

    // Copies and reverses repeat with the count given at creation. The reverse is null
    // when the inner action has none.
    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    // Done when every round has run (not by the clock).
    bool isDone() const override;

protected:
    Repeat() = default;

    unsigned int _times = 0;
    unsigned int _timesGiven = 0;  // the count at creation
    unsigned int _total = 0;       // rounds completed
    float _nextDt = 0;             // normalised time of the next round boundary
    bool _actionInstant = false;
    FiniteTimeAction* _innerAction = nullptr;  // retained
};

}  // namespace stage
