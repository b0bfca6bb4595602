#pragma once

#include "stage/actions/ActionInterval.h"

namespace stage {

// A pause: runs for its duration and changes nothing.
class DelayTime : public ActionInterval {
public:
    // d in seconds (0 becomes FLT_EPSILON).
    static DelayTime* create(float duration);

    DelayTime* clone() const override;
    // A delay of the same duration.
    DelayTime* reverse() const override;
    void update(float t) override;

protected:
    DelayTime() = default;
};

}  // namespace stage
