#pragma once

// Time stamps of the director's phases in the frame being drawn, taken by listeners on
// its phase events: main-thread CPU time, so that cores taken by other programs on a
// shared machine do not show, and the wall time at the end of the draw (the wait for the
// rasterizer that follows is wall time).
#include <chrono>

#include "bench/support/DriverTime.h"
#include "stage/foundation/EventListenerCustom.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"

namespace stage::bench {

struct PhaseStamps {
    ThreadClock::time_point afterUpdate, afterVisit, afterDraw;
    std::chrono::steady_clock::time_point afterDrawWall;
};

inline PhaseStamps& phaseStamps() {
    static PhaseStamps stamps;
    return stamps;
}

// Adds the listeners once.
inline void listenToPhases(Director* d) {
    static const bool added = [d] {
        EventDispatcher* dispatcher = d->getEventDispatcher();
        auto stamp = [dispatcher](const char* name, ThreadClock::time_point PhaseStamps::*field) {
            dispatcher->addEventListenerWithFixedPriority(
                EventListenerCustom::create(name,
                                            [field](EventCustom*) {
                                                phaseStamps().*field = ThreadClock::now();
                                                if (field == &PhaseStamps::afterDraw)
                                                    phaseStamps().afterDrawWall = std::chrono::steady_clock::now();
                                            }),
                1);
        };
        stamp(Director::EVENT_AFTER_UPDATE, &PhaseStamps::afterUpdate);
        stamp(Director::EVENT_AFTER_VISIT, &PhaseStamps::afterVisit);
        stamp(Director::EVENT_AFTER_DRAW, &PhaseStamps::afterDraw);
        return true;
    }();
    (void)added;
}

template <class TimePoint>
double millisecondsBetween(TimePoint a, TimePoint b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace stage::bench
