#pragma once

#include "stage/actions/ActionInterval.h"
#include "stage/foundation/Vector.h"

#include <cstdarg>

namespace stage {

// Runs two actions side by side on the same node, as long as the longer one; the shorter
// is followed by a DelayTime so both end together. Longer lists are pairs of pairs,
// built from the left. The members are driven through start, update and stop only.
class Spawn : public ActionInterval {
public:
    // The actions up to a terminating null; a lone action is paired with an ExtraAction.
    // Null when action1 is null.
    static Spawn* create(FiniteTimeAction* action1, ...) __attribute__((sentinel));
    static Spawn* createWithVariableList(FiniteTimeAction* action1, va_list args);
    // Null for an empty vector.
    static Spawn* create(const Vector<FiniteTimeAction*>& arrayOfActions);
    // Both must not be null.
    static Spawn* createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);

    ~Spawn() override;

    bool initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);

    Spawn* clone() const override;
    // The reverses side by side; null when either member has no reverse.
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Spawn() = default;

    FiniteTimeAction* _one = nullptr;  // retained; may be a padded sequence
    FiniteTimeAction* _two = nullptr;  // retained; may be a padded sequence
};

}  // namespace stage
