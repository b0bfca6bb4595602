// When a closing connection gives up on its peer, told a look at a time with times of the
// test's own: only the peer's making no progress for the stall limit ends it.
#include "stage/network/WsCloseTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using stage::network::WsCloseTimer;
using End = WsCloseTimer::End;
using std::chrono::milliseconds;

namespace {

// One step: at `at` ms after the close, a writable notice (progressed) or a look at the
// socket; then the timer's verdict.
struct Step {
    // Counted from the timer's start, not from the previous step.
    int at;
    bool progressed;
    // This field and the next two reach the timer only when progressed is false; a writable notice
    // carries just its time.
    size_t unacknowledged;
    uint32_t room;
    bool closeFrameOut;
    End expected;
};

struct TimerCase {
    std::string what;
    std::vector<Step> steps;
};

TEST(WsCloseTimer, OnlyAPeerThatMakesNoProgressForTheStallLimitEndsIt) {
    // The stall limit is a static setting that outlives the timer, so the destructor puts the
    // default back however the test's scope is left.
    struct Limit {
        Limit() { WsCloseTimer::setStallLimit(milliseconds(1000)); }
        ~Limit() { WsCloseTimer::setStallLimit(WsCloseTimer::kDefaultStallLimit); }
    } limit;
    // Progress restarts the 1000 ms: in the second case the notice at 1800 moves the end to 2800,
    // so 2700 still gives NONE. In the "less room" case the look at 900 counts but the one at 1500
    // doesn't, so the end comes at 1900 and not at 2500. The end is QUIET when the close frame is
    // out and nothing is unacknowledged, otherwise STALLED.
    const TimerCase cases[] = {
        {"a peer that takes nothing", {{500, false, 9000, 0, false, End::NONE}, {999, false, 9000, 0, false, End::NONE},
                                       {1000, false, 9000, 0, false, End::STALLED}}},
        {"writable notices keep it going",
         {{900, true, 0, 0, false, End::NONE}, {1800, true, 0, 0, false, End::NONE},
          {2700, false, 9000, 0, false, End::NONE}, {2800, false, 9000, 0, false, End::STALLED}}},
        {"the peer's system acknowledging more keeps it going",
         {{900, false, 8000, 0, true, End::NONE}, {1800, false, 7000, 0, true, End::NONE},
          {2700, false, 7000, 0, true, End::NONE}, {2800, false, 7000, 0, true, End::STALLED}}},
        {"everything acknowledged: the peer reading on keeps it going; then it is quiet",
         {{900, false, 0, 1000, true, End::NONE}, {1800, false, 0, 2000, true, End::NONE},
          {2700, false, 0, 2000, true, End::NONE}, {2800, false, 0, 2000, true, End::QUIET}}},
        {"less room is no progress",
         {{900, false, 0, 2000, true, End::NONE}, {1500, false, 0, 1000, true, End::NONE},
          {1900, false, 0, 1000, true, End::QUIET}}},
        {"before the close frame is out, an empty queue or more room is no progress",
         {{900, false, 0, 5000, false, End::NONE}, {1000, false, 0, 9000, false, End::STALLED}}},
    };
    // No step sleeps; adding offsets to one base time makes the limits exact to the millisecond.
    const auto start = WsCloseTimer::Clock::now();
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.what);
        WsCloseTimer timer(start);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.at);
            const auto now = start + milliseconds(step.at);
            if (step.progressed) {
                timer.progressed(now);
            } else {
                timer.looked(now, WsCloseTimer::Look{step.unacknowledged, step.room}, step.closeFrameOut);
            }
            EXPECT_EQ(timer.end(now), step.expected);
            // While the timer runs, its next look must lie strictly ahead, or a caller waiting for
            // it would spin, and at most kLookInterval away, so that progress is noticed in time.
            if (step.expected == End::NONE) {
                EXPECT_GT(timer.nextLook(now), now);
                EXPECT_LE(timer.nextLook(now), now + WsCloseTimer::kLookInterval);
            }
        }
    }
}

TEST(WsCloseTimer, AFixedTimeEndsItWhateverThePeerDoes) {
    const auto start = WsCloseTimer::Clock::now();
    WsCloseTimer timer = WsCloseTimer::overAt(start + milliseconds(2000));
    timer.looked(start + milliseconds(1000), WsCloseTimer::Look{5000, 100}, false);
    timer.progressed(start + milliseconds(1500));
    EXPECT_EQ(timer.end(start + milliseconds(1999)), End::NONE);
    // With a fixed end the next look is that end itself.
    EXPECT_EQ(timer.nextLook(start), start + milliseconds(2000));
    // The end is inclusive, and it is QUIET even though the last look showed 5000 bytes
    // unacknowledged and no close frame out.
    EXPECT_EQ(timer.end(start + milliseconds(2000)), End::QUIET);
}

}  // namespace
