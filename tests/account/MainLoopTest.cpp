#include "AccountKitFixture.h"

#include <thread>
#include <vector>

namespace stage::account::test {

using MainLoopTest = AccountKitTest;

TEST_F(MainLoopTest, DelayedCallsRunInDueOrderAtTheirTimes) {
    MainLoop& loop = MainLoop::main();
    std::vector<std::pair<std::string, double>> ran;
    const int target = 0;
    loop.performAfterDelay(&target, "b", "", 2.0, [&] { ran.push_back({"b", loop.now()}); });
    loop.performAfterDelay(&target, "a", "", 1.0, [&] { ran.push_back({"a", loop.now()}); });
    loop.performAfterDelay(&target, "a2", "", 1.0, [&] { ran.push_back({"a2", loop.now()}); });
    loop.advance(0.5);
    EXPECT_TRUE(ran.empty());
    loop.advance(2.0);
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[0], std::make_pair(std::string("a"), 1.0));
    EXPECT_EQ(ran[1], std::make_pair(std::string("a2"), 1.0));
    EXPECT_EQ(ran[2], std::make_pair(std::string("b"), 2.0));
    EXPECT_DOUBLE_EQ(loop.now(), 2.5);
}

TEST_F(MainLoopTest, CancelMatchesTargetSelectorAndEqualArgumentOnly) {
    MainLoop& loop = MainLoop::main();
    const int icon = 0, other = 0;
    std::vector<std::string> ran;
    loop.performAfterDelay(&icon, "halfHide", "hide", 3.0, [&] { ran.push_back("icon hide"); });
    loop.performAfterDelay(&icon, "halfHide", "retract", 3.0, [&] { ran.push_back("icon retract"); });
    loop.performAfterDelay(&other, "halfHide", "hide", 3.0, [&] { ran.push_back("other hide"); });
    loop.performAfterDelay(&icon, "menu", "", 5.0, [&] { ran.push_back("icon menu"); });
    loop.cancelPreviousPerformRequests(&icon, "halfHide", "hide");
    loop.advance(10);
    EXPECT_EQ(ran, (std::vector<std::string>{"icon retract", "other hide", "icon menu"}));

    ran.clear();
    loop.performAfterDelay(&icon, "a", "", 1.0, [&] { ran.push_back("a"); });
    loop.performAfterDelay(&icon, "b", "x", 1.0, [&] { ran.push_back("b"); });
    loop.performAfterDelay(&other, "a", "", 1.0, [&] { ran.push_back("other"); });
    loop.cancelPreviousPerformRequests(&icon);
    loop.advance(2);
    EXPECT_EQ(ran, (std::vector<std::string>{"other"}));
}

TEST_F(MainLoopTest, PostedTasksFromAnotherThreadRunOnlyWhenTheLoopTurns) {
    MainLoop& loop = MainLoop::main();
    int ran = 0;
    std::thread worker([&] { loop.post([&] { ++ran; }); });
    worker.join();
    EXPECT_EQ(ran, 0);
    loop.runPending();
    EXPECT_EQ(ran, 1);
}

TEST_F(MainLoopTest, RepeatingTimerTicksOnFireAndEveryIntervalUntilInvalidated) {
    std::vector<double> ticks;
    std::shared_ptr<Timer> timer =
        Timer::scheduled(1.0, true, [&](Timer&) { ticks.push_back(MainLoop::main().now()); });
    timer->fire();
    EXPECT_EQ(ticks, (std::vector<double>{0.0}));
    MainLoop::main().advance(3.5);
    EXPECT_EQ(ticks, (std::vector<double>{0.0, 1.0, 2.0, 3.0}));
    EXPECT_TRUE(timer->isValid());
    timer->invalidate();
    MainLoop::main().advance(5);
    EXPECT_EQ(ticks.size(), 4u);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(MainLoopTest, OneShotTimerTicksOnceAndTheLoopLetsItGo) {
    int ticks = 0;
    std::weak_ptr<Timer> weak;
    {
        std::shared_ptr<Timer> timer = Timer::scheduled(0.5, false, [&](Timer& t) {
            ++ticks;
            EXPECT_TRUE(t.isValid());
        });
        weak = timer;
    }
    // The loop keeps a scheduled timer alive.
    EXPECT_FALSE(weak.expired());
    MainLoop::main().advance(2);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(weak.expired());
}

TEST_F(MainLoopTest, TimerInvalidatedFromItsOwnTickStops) {
    int ticks = 0;
    std::shared_ptr<Timer> timer = Timer::scheduled(1.0, true, [&](Timer& t) {
        if (++ticks == 3) t.invalidate();
    });
    MainLoop::main().advance(10);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(MainLoop::main().pendingCount(), 0u);
}

}  // namespace stage::account::test
