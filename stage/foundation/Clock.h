#pragma once

#include <cstdint>
#include <functional>

namespace stage {

// A point in time as whole seconds and microseconds, the form the frame timing works in.
struct ClockTime {
    int64_t seconds = 0;
    int64_t microseconds = 0;
};

// The engine's one source of wall-clock time. The director measures its frames through it;
// tests and the headless frame driver install their own source so that every frame has an
// exact, repeatable delta time. Main thread only.
class Clock {
public:
    // Fills `now`; returns false when the time cannot be read.
    using Source = std::function<bool(ClockTime& now)>;

    // Reads the installed source, or the system clock when none is installed.
    static bool now(ClockTime& now);
    // An empty source puts the system clock back.
    static void setSource(Source source);
};

}  // namespace stage
