/*
 * Checks the frame clock in ProcessBase: how seconds become frames, which steps are ignored and
 * how a phase starts, pauses and ends. CountingProcess sets the protected lengths directly and
 * counts the handler calls, which tells an update that passed time from one that was turned away.
 * A process does nothing until play has been called.
 */
#include "stage/editor/armature/ProcessBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace stage::test {
namespace {

using editor::ProcessBase;

// Exposes the length that the controller and the tweens set.
class CountingProcess : public ProcessBase {
public:
    void setRawDuration(int frames) { rawDuration = frames; }
    void setLoopType(int type) { loopType = type; }
    void setDurationTween(int frames) { durationTween = frames; }
    int handled = 0;

protected:
    void updateHandler() override { handled++; }
};

TEST(ProcessBaseTest, FramesAdvanceAtSixtyPerSecondTimesTheScale) {
    CountingProcess process;
    process.setRawDuration(10);
    process.update(1.0f / 60);
    EXPECT_EQ(process.handled, 0) << "complete and paused until played";

    process.play(10, 10, 0, 0);
    process.update(3.0f / 60);
    EXPECT_NEAR(process.getCurrentFrame(), 3.0f, 1e-4f);
    EXPECT_NEAR(process.getCurrentPercent(), 0.3f, 1e-5f);
    process.setProcessScale(2.0f);
    // Four frames at double scale add 8 to the 3 already passed, so 11 of 10 frames are done: the
    // percentage keeps the overshoot at 1.1 while the frame wraps to 1.
    process.update(4.0f / 60);
    EXPECT_NEAR(process.getCurrentPercent(), 1.1f, 1e-4f);
    EXPECT_NEAR(process.getCurrentFrame(), 1.0f, 1e-4f) << "wrapped into the phase";
    EXPECT_EQ(process.handled, 2);
    EXPECT_EQ(process.getCurrentFrameIndex(), 9);
}

TEST(ProcessBaseTest, SkippedAndBadStepsPassNoTime) {
    CountingProcess process;
    process.setRawDuration(10);
    process.play(10, 10, 0, 0);
    // A step of 1.5 seconds is dropped like the negative and non-finite ones, although it is a
    // valid number.
    for (float dt : {1.5f, -0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        process.update(dt);
    EXPECT_EQ(process.handled, 0);
    EXPECT_EQ(process.getCurrentFrame(), 0.0f);

    process.pause();
    process.update(0.1f);
    EXPECT_EQ(process.handled, 0);
    process.resume();
    process.update(0.1f);
    EXPECT_EQ(process.handled, 1);

    CountingProcess empty;
    empty.play(0, 0, 0, 0);
    empty.update(0.1f);
    EXPECT_EQ(empty.handled, 0) << "a 0-frame movement is one pose";
}

TEST(ProcessBaseTest, AZeroFramePhaseEndsAtOnce) {
    CountingProcess process;
    process.setRawDuration(5);
    // A phase of 0 frames has no length to divide by, so its percentage is expected to be 1
    // straight away.
    process.play(0, 5, 0, 0);
    process.update(1.0f / 60);
    EXPECT_EQ(process.getCurrentPercent(), 1.0f);
    EXPECT_EQ(process.getCurrentFrame(), 0.0f);
}

TEST(ProcessBaseTest, GotoFrameSkipsTheBlendingPhase) {
    struct Case {
        int before, after;
    };
    // Types -3 and -2 turn into 2 and 0; the other three stay as they are.
    for (Case c : {Case{-3, 2}, Case{-2, 0}, Case{0, 0}, Case{2, 2}, Case{-4, -4}}) {
        CountingProcess process;
        process.setLoopType(c.before);
        process.setDurationTween(12);
        process.gotoFrame(4);
        EXPECT_EQ(process.getLoopType(), c.after) << c.before;
        // The next length comes from the tween duration of 12, not from the frame number passed
        // in.
        EXPECT_EQ(process.getNextFrameIndex(), 12);
    }
}

}  // namespace
}  // namespace stage::test
