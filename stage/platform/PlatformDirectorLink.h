#pragma once

#include "stage/foundation/math/Geometry.h"

namespace stage {

class Event;
class GLView;

// What the platform layer calls on the director, which sits above it: the GL view it
// draws into, a frame drawn at once or one pass of its main loop (display link), the
// design resolution the GL view settled on, and the events (touches, accelerometer
// readings) that go to its event dispatcher. The director installs its answers when it
// is first made; until then there is no view and calls do nothing.
struct PlatformDirectorLink {
    GLView* (*openGLView)() = nullptr;
    void (*drawScene)() = nullptr;
    void (*mainLoop)() = nullptr;
    // Runs what other threads queued for the main loop; the frame clock calls it on every
    // refresh, so that it is not held to the frame rate of a paused director.
    void (*runMainLoopFunctions)() = nullptr;
    // The window size in points becomes `designSize`; statistics and GL defaults follow.
    void (*designResolutionChanged)(const Size& designSize) = nullptr;
    // The event is the caller's; it is dispatched before the call returns.
    void (*dispatchEvent)(Event* event) = nullptr;
};

// Installs the link; null members keep their defaults.
void setPlatformDirectorLink(const PlatformDirectorLink& link);
// The installed link with every member set (defaults filled in).
const PlatformDirectorLink& getPlatformDirectorLink();

}  // namespace stage
