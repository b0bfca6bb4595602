#pragma once
// One call of View::animate: its timing and curve, the views it moves and its completion,
// which runs exactly once and then lets go of what it captured.
#include "ComPlatfrom/kit/View.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace stage::account {

struct AnimationGroup {
    enum class Kind { EaseInOut, Linear, Spring };
    double start = 0;
    double delay = 0;
    double duration = 0;
    Kind kind = Kind::EaseInOut;
    double damping = 1;
    double velocity = 0;
    View::Completion completion;
    int live = 0;             // property animations of the group still on views
    bool interrupted = false; // one of them was removed before the end
    bool done = false;
    uint64_t endEntry = 0;

    // 0..1 along the curve at `now` (the spring may pass 1 on its way).
    double progress(double now) const;
    // Runs the completion once and drops it.
    void finish(bool finished);
};

// The innermost View::animate being recorded, or none.
std::shared_ptr<AnimationGroup>& currentAnimationGroup();

}  // namespace stage::account
