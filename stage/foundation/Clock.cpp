/*
 * Reads the time from a replaceable source, falling back to gettimeofday.
 */
#include "stage/foundation/Clock.h"

#include <sys/time.h>

#include <utility>

namespace stage {

namespace {

Clock::Source& installedSource() {
    static Clock::Source source;
    return source;
}

}  // namespace

bool Clock::now(ClockTime& now) {
    const Source& source = installedSource();
    // The source's own result is passed on; its failure does not fall back to the system clock.
    if (source) return source(now);
    timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) return false;
    now.seconds = tv.tv_sec;
    now.microseconds = tv.tv_usec;
    return true;
}

void Clock::setSource(Source source) { installedSource() = std::move(source); }

}  // namespace stage
