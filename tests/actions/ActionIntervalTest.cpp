/*
 * Checks the clock of a single interval action, stepped by the manager or by hand. The first step
 * only reports 0; later steps add their dt and report elapsed over duration, held at 1, after
 * which the manager stops the action. Each tick returns just the log lines of that tick.
 */
#include "ActionTestSupport.h"

#include <cfloat>

namespace stage::test {
namespace {

using ActionInterval_ = ActionsTest;

TEST_F(ActionInterval_, ZeroDurationRunsForOneEpsilon) {
    Node* target = node();
    LoggedInterval* a = LoggedInterval::make("a", &log, 0);
    // Creation swaps a zero duration for the smallest usable one, so there is something to divide
    // by. The second tick, 0.001, is far past it and is clamped to 1.
    EXPECT_EQ(a->getDuration(), FLT_EPSILON);
    manager->addAction(a, target, false);
    EXPECT_EQ(tick(0.001f), Log{"a.update(0)"});
    EXPECT_EQ(tick(0.001f), (Log{"a.update(1)", "a.stop"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(target), 0);
}

TEST_F(ActionInterval_, ZeroOrNegativeDurationSetLaterEndsWithoutTheLastUpdate) {
    for (float duration : {0.0f, -2.0f}) {
        Node* target = node();
        LoggedInterval* a = LoggedInterval::make("a", &log, 1);
        // Unlike creation, the setter keeps the value as given. An elapsed time of 0 already
        // reaches 0 or −2, so the action ends on its first step and update(1) never comes.
        a->setDuration(duration);
        EXPECT_EQ(a->getDuration(), duration);
        manager->addAction(a, target, false);
        EXPECT_EQ(tick(), (Log{"a.update(0)", "a.stop"})) << duration;
    }
}

TEST_F(ActionInterval_, UpdatesFollowTheClockAndClampAtOne) {
    Node* target = node();
    LoggedInterval* a = LoggedInterval::make("a", &log, 1);
    manager->addAction(a, target, false);
    EXPECT_EQ(tick(5), Log{"a.update(0)"});  // the first step ignores dt
    EXPECT_EQ(tick(0.25f), Log{"a.update(0.25)"});
    EXPECT_EQ(tick(0), Log{"a.update(0.25)"});  // dt 0 repeats
    EXPECT_EQ(tick(1000), (Log{"a.update(1)", "a.stop"}));  // nothing replayed in between
}

TEST_F(ActionInterval_, RestartingRunsFromTheBeginning) {
    Node* target = node();
    LoggedInterval* a = LoggedInterval::make("a", &log, 1);
    a->startWithTarget(target);
    a->step(0);
    // The step before used up the free first step, so this 0.5 counts in full.
    a->step(0.5f);
    EXPECT_EQ(a->getElapsed(), 0.5f);
    a->stop();
    EXPECT_EQ(a->getTarget(), nullptr);
    EXPECT_EQ(a->getOriginalTarget(), target);
    a->startWithTarget(target);
    EXPECT_EQ(a->getElapsed(), 0);
    log.clear();
    // Restarting brings the free first step back: the 0.5 is ignored and the update is 0 again.
    a->step(0.5f);
    EXPECT_EQ(log, Log{"a.update(0)"});
}

TEST_F(ActionInterval_, ClonesStartIdleWithoutTag) {
    Node* target = node();
    LoggedInterval* a = LoggedInterval::make("a", &log, 2);
    a->setTag(9);
    a->startWithTarget(target);
    a->step(0);
    a->step(1);
    // Tag, target and elapsed time were all set beforehand, so any of them leaking into the copy
    // would show. Only the duration carries over.
    LoggedInterval* copy = a->clone();
    EXPECT_EQ(copy->getTag(), Action::INVALID_TAG);
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(copy->getElapsed(), 0);
    EXPECT_EQ(copy->getDuration(), 2);
    Clonable* asClonable = a;
    // Cloning through the base pointer must still build the derived type.
    EXPECT_NE(dynamic_cast<LoggedInterval*>(asClonable->clone()), nullptr);
}

TEST_F(ActionInterval_, DescriptionCarriesTheTagOnly) {
    LoggedInterval* a = LoggedInterval::make("a", &log);
    a->setTag(7);
    EXPECT_EQ(a->description(), "<Action | Tag = 7");
    EXPECT_EQ(a->getAmplitudeRate(), 0);
}

}  // namespace
}  // namespace stage::test
