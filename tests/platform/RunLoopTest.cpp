#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "stage/platform/linux/RunLoop.h"

namespace stage {
namespace {

// Runs on the main loop in simulated time; every test leaves no link or source behind.
class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override { RunLoop::main()->setPacing(RunLoop::Pacing::Simulated); }
    void TearDown() override { RunLoop::main()->setPacing(RunLoop::Pacing::RealTime); }
};

TEST_F(RunLoopTest, LinkFiresEveryIntervalthRefreshOnASimulatedClock) {
    RunLoop* loop = RunLoop::main();
    std::vector<int64_t> refreshes;
    std::vector<double> times;
    DisplayLink link([&] {
        refreshes.push_back(loop->refreshes());
        times.push_back(loop->now());
    });
    link.setFrameInterval(2);
    const int64_t start = loop->refreshes();
    link.addToRunLoop(loop);
    EXPECT_EQ(loop->run(3), 3);
    ASSERT_EQ(refreshes.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(refreshes[i], start + 2 * (i + 1));
        EXPECT_DOUBLE_EQ(times[i], static_cast<double>(start + 2 * (i + 1)) / 60.0);
    }
}

TEST_F(RunLoopTest, IntervalBelowOneCountsAsOne) {
    RunLoop* loop = RunLoop::main();
    int fired = 0;
    DisplayLink link([&] { ++fired; });
    link.setFrameInterval(0);
    const int64_t start = loop->refreshes();
    link.addToRunLoop(loop);
    loop->run(4);
    EXPECT_EQ(fired, 4);
    EXPECT_EQ(loop->refreshes() - start, 4);
}

TEST_F(RunLoopTest, LinkMayReplaceItselfWhileFiring) {
    RunLoop* loop = RunLoop::main();
    std::unique_ptr<DisplayLink> link;
    int fired = 0;
    std::function<void()> target = [&] {
        ++fired;
        // As a restart does: the running link is destroyed and a new one takes its place.
        link.reset(new DisplayLink(target));
        link->addToRunLoop(loop);
    };
    link.reset(new DisplayLink(target));
    link->addToRunLoop(loop);
    loop->run(3);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(loop->displayLinkCount(), 1u);
    link.reset();
    EXPECT_EQ(loop->displayLinkCount(), 0u);
}

TEST_F(RunLoopTest, InputComesBeforeTheFrameAndCanQuit) {
    RunLoop* loop = RunLoop::main();
    std::vector<char> order;
    int polls = 0;
    int id = loop->addInputSource([&] {
        order.push_back('i');
        return ++polls < 3;
    });
    DisplayLink link([&] { order.push_back('f'); });
    link.addToRunLoop(loop);
    EXPECT_EQ(loop->run(), 2);
    EXPECT_EQ(order, std::vector<char>({'i', 'f', 'i', 'f', 'i'}));
    loop->removeInputSource(id);
}

TEST_F(RunLoopTest, LastFrameObserverRunsBeforeTheLastFrame) {
    RunLoop* loop = RunLoop::main();
    std::vector<int> order;
    int frame = 0;
    DisplayLink link([&] { order.push_back(++frame); });
    link.addToRunLoop(loop);
    loop->setLastFrameObserver([&] { order.push_back(-1); });
    loop->run(3);
    loop->setLastFrameObserver(nullptr);
    EXPECT_EQ(order, std::vector<int>({1, 2, -1, 3}));
}

TEST_F(RunLoopTest, NothingLeftToDriveEndsTheRun) {
    RunLoop* loop = RunLoop::main();
    int fired = 0;
    DisplayLink* link = nullptr;
    // The link deletes itself in its first frame; the run ends instead of idling forever.
    link = new DisplayLink([&] {
        ++fired;
        delete link;
        link = nullptr;
    });
    link->addToRunLoop(loop);
    EXPECT_EQ(loop->run(), 1);
    EXPECT_EQ(fired, 1);
}

// An input source alone fires no frame: once the last link is gone the run ends, though a
// source is still polled (the view of a director that ended before its first frame lives
// on until the autorelease pool is drained). The source gives up after many refreshes, so
// a loop that kept polling fails here instead of spinning for ever.
TEST_F(RunLoopTest, InputSourcesAloneDoNotKeepTheRunGoing) {
    RunLoop* loop = RunLoop::main();
    int polls = 0;
    const int source = loop->addInputSource([&polls] { return ++polls < 100000; });
    DisplayLink* link = nullptr;
    link = new DisplayLink([&] {
        delete link;
        link = nullptr;
    });
    link->addToRunLoop(loop);
    EXPECT_EQ(loop->run(5), 1);
    EXPECT_EQ(polls, 1);
    loop->removeInputSource(source);
}

}  // namespace
}  // namespace stage
