#pragma once

#include "stage/scene/Director.h"

namespace stage {

// The director driven by the platform's display link: one mainLoop pass per tick, at the
// animation interval, while the animation runs.
class DisplayLinkDirector : public Director {
public:
    DisplayLinkDirector() = default;

    void setAnimationInterval(double interval) override;
    // Restarts the frame clock: the next frame has delta time 0.
    void startAnimation() override;
    // mainLoop does nothing until startAnimation.
    void stopAnimation() override;
    void mainLoop() override;

    bool isInvalid() const { return _invalid; }

protected:
    bool _invalid = false;
};

}  // namespace stage
