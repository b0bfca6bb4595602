#pragma once

#include <time.h>

#include <chrono>

// Time spent inside the GL calls that hand vertex data and draws to the driver, summed
// since the last reset. The benchmark programs that link DriverTime.cpp define those entry points; each
// times the call and forwards it to the driver's.
namespace stage::bench {

// The CPU time of the calling thread. On a machine shared with other work, wall time
// also counts the moments the thread waited for a core; this clock does not.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadClock>;
    static constexpr bool is_steady = true;
    static time_point now() {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(static_cast<rep>(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};

double driverMilliseconds();
void resetDriverTime();
// Whether the calling thread is inside one of the timed calls (allocations there are the
// driver's).
bool insideDriverCall();

}  // namespace stage::bench
