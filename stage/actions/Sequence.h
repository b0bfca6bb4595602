#pragma once

#include "stage/actions/ActionInterval.h"
#include "stage/foundation/Vector.h"

#include <cstdarg>

namespace stage {

// Runs two actions one after the other; longer chains are pairs of pairs, built from the
// left. The members are driven through start, update and stop only (never stepped), so
// the sequence can be run backwards and inside other containers.
class Sequence : public ActionInterval {
public:
    // The actions up to a terminating null, paired from the left; a lone action is paired
    // with an ExtraAction. Null when action1 is null.
    static Sequence* create(FiniteTimeAction* action1, ...) __attribute__((sentinel));
    static Sequence* createWithVariableList(FiniteTimeAction* action1, va_list args);
    // Null for an empty vector.
    static Sequence* create(const Vector<FiniteTimeAction*>& arrayOfActions);
    // Both must not be null.
    static Sequence* createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);

    ~Sequence() override;

    // Duration: the sum of both (0 becomes FLT_EPSILON); both are retained.
    bool initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);

    Sequence* clone() const override;
    // The reversed members in reverse order; null when either member has no reverse.
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Sequence() = default;

    FiniteTimeAction* _actions[2] = {nullptr, nullptr};  // retained
    float _split = 0;  // normalised time at which the second member takes over
    int _last = -1;    // the member updated last: -1 none yet, 0 or 1
};

}  // namespace stage
