#include "stage/foundation/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/HangGuard.h"
#include "support/Patience.h"
#include "support/QuietStdout.h"

namespace stage {
namespace {

std::string g_forwarded;
void forward(const char* line) { g_forwarded = line; }

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { setLogForwarder(forward); g_forwarded.clear(); }
    void TearDown() override { setLogForwarder(nullptr); }
};

TEST_F(LogTest, PrintsWithPrefixAndForwardsTheLine) {
    testing::internal::CaptureStdout();
    log("hello %d", 42);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "stage: hello 42\n");
    EXPECT_EQ(g_forwarded, "hello 42\n");
}

TEST_F(LogTest, EmptyFormatPrintsPrefixAndNewline) {
    testing::internal::CaptureStdout();
    log("%s", "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "stage: \n");
}

TEST_F(LogTest, LongMessagesAreCutAndStillEndWithNewline) {
    std::string big(20000, 'a');
    testing::internal::CaptureStdout();
    log("%s", big.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.size(), std::string("stage: ").size() + 16380 + 1);
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(g_forwarded.size(), 16381u);
}

TEST_F(LogTest, MutedLinesGoNowhereUntilUnmuted) {
    testing::internal::CaptureStdout();
    setLogMuted(true);
    log("quiet %d", 1);
    setLogMuted(false);
    log("loud %d", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "stage: loud 2\n");
    EXPECT_EQ(g_forwarded, "loud 2\n");
}

// A console as the director's is: a function that reaches the object it serves through a
// pointer, which the object's owner replaces before it installs the function again and
// lets the object go once setLogConsole has returned.
struct ServedConsole {
    std::atomic<bool> gone{false};
};
std::atomic<ServedConsole*> g_served{nullptr};
// Calls that found their console gone while they were still in it.
std::atomic<long> g_callsInAGoneConsole{0};
// Console calls begun, over every thread; and whether the loggers are to stop.
std::atomic<long> g_consoleCallsBegun{0};
std::atomic<bool> g_stopLogging{false};

// Each call first logs a line of its own (a console that logs from inside its call), then
// stays in while its console is the one served, until the next call has begun on another
// thread: some call of the served console is always under way, so its calls never pause.
// Throughout, it looks at the console it reached.
void overlappingConsole(const char* line) {
    ServedConsole* console = g_served.load();
    if (!console) return;
    if (console->gone.load()) g_callsInAGoneConsole.fetch_add(1);
    if (std::strncmp(line, "inner", 5) == 0) return;
    stage::log("inner line");
    const long mine = g_consoleCallsBegun.fetch_add(1);
    while (g_consoleCallsBegun.load() == mine + 1 && g_served.load() == console && !g_stopLogging.load()) {
        if (console->gone.load()) g_callsInAGoneConsole.fetch_add(1);
        std::this_thread::yield();
    }
    if (console->gone.load()) g_callsInAGoneConsole.fetch_add(1);
}

// setLogConsole returns once no call of the console it replaced is still running, though
// other threads keep logging through it with their calls overlapping, never all out of it
// at once, and each call logs again from inside: every replacement returns, and no call
// is still in a console once it has been let go.
TEST(LogConsoleTest, AReplacedConsoleIsLeftByEveryCallBeforeItsReplacementReturns) {
    constexpr int kLoggers = 4;
    constexpr int kReplacements = 200;
    g_callsInAGoneConsole = 0;
    g_consoleCallsBegun = 0;
    g_stopLogging = false;
    std::vector<std::unique_ptr<ServedConsole>> consoles;
    consoles.push_back(std::make_unique<ServedConsole>());
    g_served.store(consoles.back().get());
    setLogConsole(overlappingConsole);
    {
        test::QuietStdout quiet;  // hundreds of thousands of lines
        std::vector<std::thread> loggers;
        for (int i = 0; i < kLoggers; ++i)
            loggers.emplace_back([] {
                while (!g_stopLogging.load(std::memory_order_relaxed)) stage::log("outer line");
            });
        {
            test::HangGuard guard("setLogConsole", test::kPatience);
            long seen = 0;
            for (int i = 0; i < kReplacements; ++i) {
                // Each replacement comes while calls are under way: on a busy machine the
                // loggers may not have run yet, so it waits for a call begun since the last.
                while (g_consoleCallsBegun.load() == seen) std::this_thread::yield();
                seen = g_consoleCallsBegun.load();
                ServedConsole* old = g_served.load();
                if (i % 4 == 3) {
                    // Uninstalled, as the director's end does, then installed anew.
                    g_served.store(nullptr);
                    setLogConsole(nullptr);
                    old->gone.store(true);
                    consoles.push_back(std::make_unique<ServedConsole>());
                    g_served.store(consoles.back().get());
                    setLogConsole(overlappingConsole);
                } else {
                    consoles.push_back(std::make_unique<ServedConsole>());
                    g_served.store(consoles.back().get());
                    setLogConsole(overlappingConsole);
                    old->gone.store(true);
                }
            }
            ServedConsole* last = g_served.exchange(nullptr);
            setLogConsole(nullptr);
            last->gone.store(true);
        }
        g_stopLogging = true;
        for (std::thread& logger : loggers) logger.join();
    }
    EXPECT_EQ(g_callsInAGoneConsole.load(), 0);
    EXPECT_GT(g_consoleCallsBegun.load(), kLoggers);
}

}  // namespace
}  // namespace stage
