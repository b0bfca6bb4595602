#pragma once
// Runs the main thread's side of the engine's workers in tests: the director's scheduler,
// which carries the functions that worker threads post.
#include "stage/foundation/Scheduler.h"
#include "stage/scene/Director.h"

#include <chrono>
#include <unistd.h>

namespace stage::test {

// Runs the director's scheduler until done() holds or about `seconds` have passed; returns
// done(). Every wait in these tests is bounded by it.
template <class Done>
bool pumpMainThreadUntil(Done done, double seconds = 20.0) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
    while (!done()) {
        if (Clock::now() > end) return false;
        Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
        usleep(2000);
    }
    return true;
}

}  // namespace stage::test
