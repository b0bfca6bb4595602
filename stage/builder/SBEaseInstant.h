#pragma once

#include "stage/actions/ActionEase.h"

namespace builder {

// Holds the inner action at its start for negative times and at its end from the first
// update on, so a keyframe with instant easing jumps to its value when its pair begins.
class SBEaseInstant : public stage::ActionEase {
public:
    // Null when inner is null.
    static SBEaseInstant* create(stage::ActionInterval* inner);

    void update(float t) override;
    // Around the same inner action, not a copy of it.
    stage::ActionEase* clone() const override;
    // Null when the inner action has no reverse.
    stage::ActionEase* reverse() const override;
};

}  // namespace builder
