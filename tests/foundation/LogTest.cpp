#include "stage/foundation/Log.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace stage
