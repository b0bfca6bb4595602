#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "stage/platform/Application.h"
#include "stage/platform/linux/Platform.h"
#include "stage/platform/linux/RunLoop.h"
#include "stage/platform/linux/STDirectorCaller.h"
#include "stage/scene/Director.h"

namespace stage {
namespace {

class TestApp : public Application {
public:
    explicit TestApp(bool launches) : launches_(launches) {}
    bool applicationDidFinishLaunching() override {
        ++launchCalls;
        return launches_;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    int launchCalls = 0;

private:
    bool launches_;
};

// Application's base destroys the process-wide pools; these tests keep one application
// for the whole suite instead of tearing them down between tests.
TestApp& app() {
    static TestApp* instance = new TestApp(true);
    return *instance;
}

class ApplicationTest : public ::testing::Test {
protected:
    void TearDown() override {
        STDirectorCaller::destroy();
        platform::setPreferredLanguage("");
        platform::setDeviceIdiom(platform::DeviceIdiom::Unspecified);
    }
};

TEST_F(ApplicationTest, TheSharedInstanceIsTheLastConstructed) {
    // Made before the shared instance is read: the order in which a call's arguments are
    // evaluated is the compiler's choice.
    TestApp& constructed = app();
    EXPECT_EQ(Application::getInstance(), &constructed);
}

TEST_F(ApplicationTest, LanguageCodeAndNumber) {
    struct Case {
        const char* locale;
        LanguageType language;
        const char* code;
    } cases[] = {
        {"zh-Hans", LanguageType::CHINESE, "zh"}, {"sv", LanguageType::ENGLISH, "sv"},
        {"pt_BR.UTF-8", LanguageType::PORTUGUESE, "pt"}, {"nb_NO", LanguageType::NORWEGIAN, "nb"},
        {"pl", LanguageType::POLISH, "pl"}, {"ja_JP.UTF-8", LanguageType::JAPANESE, "ja"},
        {"C", LanguageType::ENGLISH, "en"}, {"fil", LanguageType::ENGLISH, "fi"},
    };
    for (const Case& c : cases) {
        platform::setPreferredLanguage(c.locale);
        EXPECT_EQ(app().getCurrentLanguage(), c.language) << c.locale;
        EXPECT_STREQ(app().getCurrentLanguageCode(), c.code) << c.locale;
    }
    // The same buffer every time.
    EXPECT_EQ(app().getCurrentLanguageCode(), app().getCurrentLanguageCode());
}

TEST_F(ApplicationTest, TargetPlatformFollowsTheDeviceIdiom) {
    EXPECT_EQ(app().getTargetPlatform(), ApplicationProtocol::Platform::OS_IPHONE);  // a desktop has none
    platform::setDeviceIdiom(platform::DeviceIdiom::Pad);
    EXPECT_EQ(app().getTargetPlatform(), ApplicationProtocol::Platform::OS_IPAD);
    platform::setDeviceIdiom(platform::DeviceIdiom::Phone);
    EXPECT_EQ(app().getTargetPlatform(), ApplicationProtocol::Platform::OS_IPHONE);
}

TEST_F(ApplicationTest, RunStartsTheFrameClockOnlyWhenLaunchSucceeds) {
    RunLoop* loop = RunLoop::main();
    const size_t before = loop->displayLinkCount();
    {
        // A second application takes the shared slot while it lives.
        // Kept reachable (static) so the leak checker leaves it alone.
        static TestApp* failing = nullptr;
        failing = new TestApp(false);
        EXPECT_EQ(failing->run(), 0);
        EXPECT_EQ(failing->launchCalls, 1);
        EXPECT_EQ(loop->displayLinkCount(), before);
        // Not deleted: its base would destroy the shared pools under the other tests.
    }
    EXPECT_EQ(app().run(), 0);
    EXPECT_EQ(loop->displayLinkCount(), before + 1);
}

TEST_F(ApplicationTest, AnimationIntervalIsTruncatedToWholeRefreshes) {
    STDirectorCaller* caller = STDirectorCaller::sharedDirectorCaller();
    EXPECT_EQ(caller->interval(), 0);
    struct {
        double seconds;
        int refreshes;
    } cases[] = {{1.0 / 60, 1}, {1.0 / 30, 2}, {1.0 / 45, 1}, {0.1, 6}, {1.0 / 120, 0}};
    for (const auto& c : cases) {
        app().setAnimationInterval(c.seconds);
        EXPECT_EQ(caller->interval(), c.refreshes) << c.seconds;
        ASSERT_NE(caller->displayLink(), nullptr);  // setting the interval (re)starts the loop
        EXPECT_EQ(caller->displayLink()->getFrameInterval(), c.refreshes);
    }
}

TEST_F(ApplicationTest, StartingTwiceLeavesOneLink) {
    RunLoop* loop = RunLoop::main();
    const size_t before = loop->displayLinkCount();
    STDirectorCaller* caller = STDirectorCaller::sharedDirectorCaller();
    caller->startMainLoop();
    caller->startMainLoop();
    EXPECT_EQ(loop->displayLinkCount(), before + 1);
    caller->stopMainLoop();
    EXPECT_EQ(caller->displayLink(), nullptr);
    EXPECT_EQ(loop->displayLinkCount(), before);
    caller->startMainLoop();
    STDirectorCaller::destroy();
    EXPECT_EQ(loop->displayLinkCount(), before);
}

// While the frame clock runs, every refresh runs what other threads queued for the
// director's main loop, not only the refreshes its link fires on (one in fifteen while the
// director is paused).
TEST_F(ApplicationTest, EveryRefreshRunsWhatWasQueuedForTheMainLoop) {
    RunLoop* loop = RunLoop::main();
    loop->setPacing(RunLoop::Pacing::Simulated);
    app().setAnimationInterval(0.25);
    int64_t ranAt = -1;
    Director::getInstance()->performInMainLoop([&ranAt, loop] { ranAt = loop->refreshes(); });
    const int64_t start = loop->refreshes();
    // Three refreshes, ended before the link is due.
    int turns = 0;
    const int source = loop->addInputSource([&turns] { return ++turns < 3; });
    EXPECT_EQ(loop->run(), 0);
    loop->removeInputSource(source);
    loop->setPacing(RunLoop::Pacing::RealTime);
    EXPECT_EQ(ranAt, start + 1);
}

}  // namespace
}  // namespace stage
