// The host's life cycle: window events as notices, and notices as engine calls.
#include "linux/AppController.h"

#include "stage/platform/Application.h"
#include "stage/scene/Director.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

namespace stage::test {
namespace {

using Notice = STEAGLView::LifeCycleNotice;

TEST(LifeCycleNoticeTest, WindowAndApplicationEventsMapToNotices) {
    // SDL_Event is a union, so type must say SDL_WINDOWEVENT for the window member to be the one
    // that counts. The kind of window change is in the nested event field.
    auto window = [](SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = id;
        return e;
    };
    auto plain = [](SDL_EventType type) {
        SDL_Event e{};
        e.type = type;
        return e;
    };
    const struct {
        SDL_Event event;
        Notice notice;
    } cases[] = {
        {window(SDL_WINDOWEVENT_FOCUS_LOST), Notice::WillResignActive},
        {window(SDL_WINDOWEVENT_FOCUS_GAINED), Notice::DidBecomeActive},
        {window(SDL_WINDOWEVENT_MINIMIZED), Notice::DidEnterBackground},
        {window(SDL_WINDOWEVENT_RESTORED), Notice::WillEnterForeground},
        {plain(SDL_APP_LOWMEMORY), Notice::DidReceiveMemoryWarning},
        {plain(SDL_QUIT), Notice::WillTerminate},
    };
    for (const auto& c : cases) {
        Notice notice{};
        ASSERT_TRUE(STEAGLView::lifeCycleNoticeFor(&c.event, notice)) << c.event.type;
        EXPECT_EQ(notice, c.notice) << c.event.type;
    }
    // The first two share their outer type with the mapped window events, so a mapping that looked
    // at the type alone would wrongly accept them.
    for (SDL_Event e : {window(SDL_WINDOWEVENT_MOVED), window(SDL_WINDOWEVENT_SIZE_CHANGED), plain(SDL_KEYDOWN)}) {
        Notice notice{};
        EXPECT_FALSE(STEAGLView::lifeCycleNoticeFor(&e, notice)) << e.type;
    }
}

// Records the background and foreground calls in the order they arrive, so a test can compare the
// whole sequence and notice a repeated or missing call.
class RecordingApp : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }
    std::vector<std::string> calls;
};

class AppControllerTest : public ::testing::Test {
protected:
    // The director is one instance shared by the tests of this process, so a pause left behind by
    // one test would carry over into the next.
    void TearDown() override { Director::getInstance()->resume(); }
    // Declared before the controller, so the application is constructed first and destroyed last.
    RecordingApp app;
    AppController controller;
};

TEST_F(AppControllerTest, FocusPausesAndResumesTheDirectorOnce) {
    Director* director = Director::getInstance();
    const double interval = director->getAnimationInterval();
    controller.handle(Notice::WillResignActive);
    // Pauses do not nest: after two losses of focus, the single gain below must be enough to set
    // the director running again.
    controller.handle(Notice::WillResignActive);
    EXPECT_TRUE(director->isPaused());
    controller.handle(Notice::DidBecomeActive);
    EXPECT_FALSE(director->isPaused());
    // A second pause would have saved the slow paused interval as the one to return to.
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), interval);
}

TEST_F(AppControllerTest, BackgroundAndForegroundReachTheApplicationInPairs) {
    // Five notices must produce two calls. The first foreground has no background before it and is
    // dropped, and the second of each later pair repeats a state already reached.
    controller.handle(Notice::WillEnterForeground);  // restoring a window that was not minimised
    controller.handle(Notice::DidEnterBackground);
    controller.handle(Notice::DidEnterBackground);
    controller.handle(Notice::WillEnterForeground);
    controller.handle(Notice::WillEnterForeground);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"background", "foreground"}));
}

}  // namespace
}  // namespace stage::test
