#pragma once

// Drives the director headless: a clock the test advances by exact amounts, a view that
// counts what the director asks of it, and scenes that log their life cycle and drawing.

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Clock.h"
#include "stage/platform/GLView.h"
#include "stage/scene/Director.h"
#include "stage/scene/Scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace stage::test {

// The time every Clock::now reads while installed.
class FakeClock {
public:
    FakeClock() {
        now() = ClockTime{1000, 0};
        works() = true;
        Clock::setSource([](ClockTime& t) {
            if (!works()) return false;
            t = now();
            return true;
        });
    }
    ~FakeClock() { Clock::setSource(nullptr); }

    static void advanceMicroseconds(int64_t us) {
        ClockTime& t = now();
        const int64_t total = t.microseconds + us;
        t.seconds += total / 1000000;
        t.microseconds = total % 1000000;
        if (t.microseconds < 0) {
            t.microseconds += 1000000;
            t.seconds -= 1;
        }
    }
    static void setWorking(bool working) { works() = working; }

private:
    static ClockTime& now() {
        static ClockTime time;
        return time;
    }
    static bool& works() {
        static bool value = true;
        return value;
    }
};

// What the director asked of the views.
struct ViewCalls {
    int polls = 0;
    int swaps = 0;
    int ends = 0;
    int viewports = 0;
};

inline ViewCalls& viewCalls() {
    static ViewCalls calls;
    return calls;
}

class FakeGLView : public GLView {
public:
    static FakeGLView* create(float width, float height) {
        auto* view = new FakeGLView();
        view->setFrameSize(width, height);
        view->autorelease();
        return view;
    }
    // Ending gives up the director's reference, as the platform view does.
    void end() override {
        viewCalls().ends++;
        release();
    }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override { viewCalls().swaps++; }
    void setIMEKeyboardState(bool) override {}
    void pollInputEvents() override { viewCalls().polls++; }
    void setViewPortInPoints(float, float, float, float) override { viewCalls().viewports++; }
};

using Log = std::vector<std::string>;

inline Log& lifeLog() {
    static std::vector<std::string> log;
    return log;
}

// Logs "<name>:<event>" for each life-cycle call and each draw.
template <class Base>
class Logging : public Base {
public:
    std::string logName;

    void onEnter() override {
        lifeLog().push_back(logName + ":enter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        lifeLog().push_back(logName + ":enterDone");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        lifeLog().push_back(logName + ":exitStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override {
        lifeLog().push_back(logName + ":exit");
        Base::onExit();
    }
    void cleanup() override {
        lifeLog().push_back(logName + ":cleanup");
        Base::cleanup();
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        lifeLog().push_back(logName + ":draw" + (flags ? "*" : ""));
        Base::draw(renderer, transform, flags);
    }
};

template <class T>
T* makeLogging(const std::string& name) {
    auto* object = new T();
    object->logName = name;
    object->init();
    object->autorelease();
    return object;
}

using LoggingScene = Logging<Scene>;

// Holds the fake clock for a test and purges whatever director the test left behind.
class DirectorHarness {
public:
    DirectorHarness() {
        lifeLog().clear();
        viewCalls() = ViewCalls();
    }
    ~DirectorHarness() {
        Director* director = Director::getInstance();
        director->end();
        director->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // One pass of the main loop `us` microseconds after the previous reading.
    static void frame(int64_t us = 16000) {
        FakeClock::advanceMicroseconds(us);
        Director::getInstance()->mainLoop();
    }

    // Runs `scene` and passes the skipped first frame and the frame that enters it.
    static void runAndEnter(Scene* scene) {
        Director::getInstance()->runWithScene(scene);
        frame();
        frame();
        lifeLog().clear();
    }

private:
    FakeClock _clock;
};

// A test on the director with a 480 x 320 fake view, the window the scene tests size
// their nodes by.
class WindowedDirectorTest : public ::testing::Test {
protected:
    void SetUp() override { Director::getInstance()->setOpenGLView(FakeGLView::create(480, 320)); }

    DirectorHarness harness;
};

}  // namespace stage::test
