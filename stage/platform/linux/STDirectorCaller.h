#pragma once

// The frame clock: owns the display link and, on every tick, makes the GL context current
// and runs one pass of the director's main loop. Stopped (no link) or running (one link);
// every start stops first, so there is never more than one link. While it runs, every
// refresh of the run loop also runs what other threads queued for the director's main
// loop, whatever the link's interval (a paused director ticks four times a second).

#include "stage/foundation/Ref.h"

#include <memory>

namespace stage {

class DisplayLink;

class STDirectorCaller : public Ref {
public:
    // The shared caller, created (stopped, interval 0) on first use.
    static STDirectorCaller* sharedDirectorCaller();
    // Stops the shared caller and forgets it.
    static void destroy();

    // (Re)starts with a fresh display link on the main run loop.
    void startMainLoop();
    void stopMainLoop();
    // Stores seconds x 60, truncated (1/60 gives 1, 1/30 gives 2, 1/45 gives 1), and restarts.
    void setAnimationInterval(double intervalInSeconds);
    // One frame: context current, director main loop.
    void doCaller();

    int interval() const { return interval_; }
    void setInterval(int interval) { interval_ = interval; }
    // The running link, or null while stopped.
    DisplayLink* displayLink() const { return displayLink_.get(); }

    ~STDirectorCaller() override;

private:
    STDirectorCaller() = default;

    std::unique_ptr<DisplayLink> displayLink_;
    int inputSource_ = 0;  // the run loop's source that runs the queued functions
    int interval_ = 0;
};

}  // namespace stage
