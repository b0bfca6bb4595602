/*
 * Runs Repeat over inner actions that count their calls or log their updates and stops, and checks
 * how many rounds are made and in which order. The count means different things for the two kinds:
 * an instant action runs one time fewer than asked, an interval action the full number.
 */
#include "ActionTestSupport.h"

#include "stage/actions/ActionInstant.h"
#include "stage/actions/CallFunc.h"
#include "stage/actions/Repeat.h"

#include <cfloat>

namespace stage::test {
namespace {

using RepeatTest = ActionsTest;

// Runs the action on a fresh node until it is done (at most `frames` frames of dt).
int runToEnd(ActionManager* manager, Action* action, Node* target, float dt, int frames = 100) {
    manager->addAction(action, target, false);
    int frame = 0;
    while (manager->getNumberOfRunningActionsInTarget(target) > 0 && frame < frames) {
        manager->update(dt);
        ++frame;
    }
    return frame;
}

TEST_F(RepeatTest, AnInstantActionRunsOnceFewerThanTheCountAndNeverBelowZero) {
    struct Case {
        unsigned times;
        int calls;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 2}}) {
        int calls = 0;
        Repeat* repeat = Repeat::create(CallFunc::create([&] { ++calls; }), c.times);
        // Counts 0 and 1 end in the starting frame; 2 and 3 need a second one.
        EXPECT_EQ(runToEnd(manager, repeat, node(), 0.1f), c.times == 0 || c.times == 1 ? 1 : 2) << c.times;
        EXPECT_EQ(calls, c.calls) << c.times;
    }
}

TEST_F(RepeatTest, ToggleVisibilityRepeatedThreeTimesTogglesTwice) {
    Node* target = node();
    runToEnd(manager, Repeat::create(ToggleVisibility::create(), 3), target, 0.1f);
    EXPECT_TRUE(target->isVisible());
}

TEST_F(RepeatTest, AnIntervalActionRunsItsRoundsWithBoundaries) {
    LoggedInterval* inner = LoggedInterval::make("i", &log, 1);
    // Each round is half of the repeat's own time. After 1.5 of 2 seconds that time is 0.75, which
    // is 0.25 past the boundary at 0.5, and the second round is given that 0.25.
    Repeat* repeat = Repeat::create(inner, 2);
    EXPECT_EQ(repeat->getDuration(), 2);
    manager->addAction(repeat, node(), false);
    EXPECT_EQ(tick(0.5f), Log{"i.update(0)"});
    EXPECT_EQ(tick(0.5f), Log{"i.update(0.5)"});
    // The rest of the crossed round, in the repeat's normalised time.
    EXPECT_EQ(tick(1.0f), (Log{"i.update(1)", "i.stop", "i.update(0.25)"}));
    // The first stop ends the round, the second comes from stopping the repeat itself.
    EXPECT_EQ(tick(0.5f), (Log{"i.update(1)", "i.stop", "i.stop"}));
}

TEST_F(RepeatTest, ZeroTimesOfAnIntervalActionAppliesTheStartOnce) {
    Repeat* repeat = Repeat::create(LoggedInterval::make("i", &log, 1), 0);
    EXPECT_EQ(repeat->getDuration(), FLT_EPSILON);
    manager->addAction(repeat, node(), false);
    EXPECT_EQ(tick(), (Log{"i.update(0)", "i.stop"}));
}

TEST_F(RepeatTest, ClonesAndReversesKeepTheCountGiven) {
    int calls = 0;
    Repeat* repeat = Repeat::create(CallFunc::create([&] { ++calls; }), 3);
    // The clone is built from the count 3 as given; passing on a reduced 2 would call just once.
    runToEnd(manager, repeat->clone(), node(), 0.1f);
    EXPECT_EQ(calls, 2);
    runToEnd(manager, repeat->reverse(), node(), 0.1f);
    EXPECT_EQ(calls, 4);
}

}  // namespace
}  // namespace stage::test
