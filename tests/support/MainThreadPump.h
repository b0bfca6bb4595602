#pragma once
// Runs the main thread's side of the engine's workers in tests: the director's scheduler,
// which carries the functions that worker threads post.
#include "stage/foundation/Scheduler.h"
#include "stage/scene/Director.h"
#include "support/Patience.h"

#include <chrono>
#include <unistd.h>

namespace stage::test {

// Runs the director's scheduler, a fixed 1/60 s a pass, until done() holds or `limit` has
// passed; returns done(). The limit only ends a hang: a test waits for the event itself.
template <class Done>
bool pumpMainThreadUntil(Done done, std::chrono::seconds limit = kPatience) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
        usleep(1000);
    }
    return true;
}

// One pass of the director's scheduler: runs every function posted to the main thread so far.
inline void runPostedFunctions() {
    Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
}

}  // namespace stage::test
