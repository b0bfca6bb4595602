/*
 * Drives the Director singleton pass by pass and checks what each pass did. A test queues a scene
 * change, pause or end, moves a fake clock forward with frame(), and then compares the shared life
 * log, the recorded delta times and the fake view's call counters with exact expectations. Order
 * matters throughout: most requests show their effect in a later pass, and a pass whose delta time
 * is zero is skipped, so several tests need two frames before something is drawn. Later tests use
 * the same fixture for object lifetimes, service ownership, projections and matrix stacks.
 */
#include "stage/actions/TransitionScene.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/EventCustom.h"
#include "stage/foundation/EventListenerCustom.h"
#include "stage/foundation/Scheduler.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"
#include "stage/scene/DisplayLinkDirector.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/MatrixStack.h"
#include "support/DirectorHarness.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace stage {
namespace {

using test::DirectorHarness;
using test::FakeClock;
using test::FakeGLView;
using test::lifeLog;
using test::LoggingScene;
using test::makeLogging;
using test::viewCalls;
using Log = std::vector<std::string>;

// Common fixture. The scheduler callbacks made by recordUpdates() capture the fixture itself, so
// they may run only while it exists.
class DirectorTest : public ::testing::Test {
protected:
    // Looked up again on every call, because a purge destroys the singleton. A pointer kept across
    // the purging frame would dangle, while this call returns the fresh director.
    Director* director() { return Director::getInstance(); }
    // Takes microseconds, while the director reports seconds: the default 16000 shows up as a
    // delta of 0.016.
    static void frame(int64_t us = 16000) { DirectorHarness::frame(us); }

    // Records the delta times the scheduler hands to per-frame updates.
    void recordUpdates() {
        // The fixture's address is the key the callback is registered under; tests that remove a
        // callback pass the same address to unscheduleUpdate().
        director()->getScheduler()->schedulePerFrame([this](float dt) { updates.push_back(dt); }, this, 0, false);
    }

    // In seconds, one entry for each time the scheduler called back. Skipped and paused passes add
    // nothing, so the size also counts the passes that updated.
    std::vector<float> updates;
    // Declared after updates and therefore destroyed before it, so the vector still exists while
    // the harness is torn down.
    DirectorHarness harness;
};

// ---- scene stack ----

TEST_F(DirectorTest, FirstFrameAfterRunIsSkippedSecondEntersAndDraws) {
    auto* a = makeLogging<LoggingScene>("A");
    recordUpdates();
    director()->runWithScene(a);

    // The first pass has no earlier reading to measure from, so its delta is 0 and it stops before
    // the pending scene becomes the running one. Neither the frame counter nor the scheduler
    // moves.
    frame();
    EXPECT_TRUE(lifeLog().empty());
    EXPECT_EQ(director()->getDeltaTime(), 0.0f);
    EXPECT_EQ(director()->getTotalFrames(), 0u);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_TRUE(updates.empty());

    // Measured from the reading taken in the skipped pass: 20000 microseconds give 0.02. In these
    // logs the star stands on the first draw of a newly entered scene; a scene that was drawn
    // before logs a plain draw.
    frame(20000);
    EXPECT_EQ(lifeLog(), (Log{"A:enter", "A:enterDone", "A:draw*"}));
    EXPECT_EQ(director()->getRunningScene(), a);
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0.02f);
    EXPECT_EQ(director()->getTotalFrames(), 1u);
    EXPECT_EQ(updates, (std::vector<float>{0.02f}));
}

TEST_F(DirectorTest, PushThenPopReturnsToTheCoveredScene) {
    auto* a = makeLogging<LoggingScene>("A");
    // Leaves A entered and the log empty, so the expectations below start with the events of the
    // push. One frame has been counted by then.
    DirectorHarness::runAndEnter(a);
    auto* b = makeLogging<LoggingScene>("B");

    // A stays on the stack under B, so the cleanup flag is off and A gets its exit calls without a
    // cleanup. That is what lets it be entered again later.
    director()->pushScene(b);
    EXPECT_FALSE(director()->isSendCleanupToScene());
    frame();
    EXPECT_EQ(lifeLog(), (Log{"A:exitStart", "A:exit", "B:enter", "B:enterDone", "B:draw*"}));

    lifeLog().clear();
    // B leaves the stack for good, so the flag turns on at once, but the exit, the cleanup and the
    // return to A wait for the next pass.
    director()->popScene();
    EXPECT_TRUE(director()->isSendCleanupToScene());
    frame();
    EXPECT_EQ(lifeLog(), (Log{"B:exitStart", "B:exit", "B:cleanup", "A:enter", "A:enterDone", "A:draw"}));
    EXPECT_EQ(director()->getRunningScene(), a);
}

TEST_F(DirectorTest, ReplaceCleansUpTheOutgoingScene) {
    auto* a = makeLogging<LoggingScene>("A");
    DirectorHarness::runAndEnter(a);
    auto* b = makeLogging<LoggingScene>("B");
    // Keeps A alive past the replacement so that its count can still be read. The 1 expected below
    // is this reference alone.
    a->retain();

    director()->replaceScene(b);
    frame();
    EXPECT_EQ(lifeLog(), (Log{"A:exitStart", "A:exit", "A:cleanup", "B:enter", "B:enterDone", "B:draw*"}));
    // Neither the stack nor the director holds the old scene any more.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
}

TEST_F(DirectorTest, ReplaceTwiceBeforeAFrameCleansUpThePendingScene) {
    auto* a = makeLogging<LoggingScene>("A");
    DirectorHarness::runAndEnter(a);
    auto* b = makeLogging<LoggingScene>("B");
    auto* c = makeLogging<LoggingScene>("C");

    // B becomes pending but no pass runs before C takes its place. As B was never entered, it is
    // cleaned up inside the second call, with no exit events. A is still the running scene and
    // gets its exit and cleanup in the next frame.
    director()->replaceScene(b);
    director()->replaceScene(c);
    EXPECT_EQ(lifeLog(), (Log{"B:cleanup"}));
    // The scene already pending is left alone.
    director()->replaceScene(c);
    EXPECT_EQ(lifeLog(), (Log{"B:cleanup"}));

    lifeLog().clear();
    frame();
    EXPECT_EQ(lifeLog(), (Log{"A:exitStart", "A:exit", "A:cleanup", "C:enter", "C:enterDone", "C:draw*"}));
}

TEST_F(DirectorTest, PopToLevelOneWithFourScenes) {
    auto* a = makeLogging<LoggingScene>("A");
    DirectorHarness::runAndEnter(a);
    auto* b = makeLogging<LoggingScene>("B");
    auto* c = makeLogging<LoggingScene>("C");
    auto* d = makeLogging<LoggingScene>("D");
    // Three pushes before a single frame leave a stack of A, B, C, D at levels 1 to 4. Only D is
    // entered by that frame; B and C are passed over while pending.
    director()->pushScene(b);
    director()->pushScene(c);
    director()->pushScene(d);
    frame();
    ASSERT_EQ(director()->getRunningScene(), d);

    lifeLog().clear();
    // The covered scenes are cleaned up inside the call, from the top down: C, then B. D is
    // running, so its exit and cleanup are held back until the pass that enters A.
    director()->popToRootScene();
    // Levels 3 and 2 are not running: no exit, only cleanup.
    EXPECT_EQ(lifeLog(), (Log{"C:cleanup", "B:cleanup"}));

    lifeLog().clear();
    frame();
    EXPECT_EQ(lifeLog(), (Log{"D:exitStart", "D:exit", "D:cleanup", "A:enter", "A:enterDone", "A:draw"}));
}

TEST_F(DirectorTest, PopToLevelOutOfRangeChangesNothing) {
    auto* a = makeLogging<LoggingScene>("A");
    DirectorHarness::runAndEnter(a);
    auto* b = makeLogging<LoggingScene>("B");
    director()->pushScene(b);
    frame();
    lifeLog().clear();

    // The stack holds two scenes, so 2 is the current depth, 5 lies above it and -1 below the
    // valid range. Each call must leave B running, which gives one plain draw per level tried.
    for (int level : {2, 5, -1}) {
        director()->popToSceneStackLevel(level);
        frame();
        EXPECT_EQ(director()->getRunningScene(), b) << level;
    }
    EXPECT_EQ(lifeLog(), (Log{"B:draw", "B:draw", "B:draw"}));
}

TEST_F(DirectorTest, PoppingTheLastSceneEndsTheDirector) {
    auto* a = makeLogging<LoggingScene>("A");
    DirectorHarness::runAndEnter(a);

    // Popping the only scene leaves nothing to switch to, so it requests the end of the director
    // instead. The call itself logs nothing; the work happens in the next pass.
    director()->popScene();
    EXPECT_TRUE(lifeLog().empty());
    frame();
    // The purge exits and cleans up the running scene and destroys the director.
    EXPECT_EQ(lifeLog(), (Log{"A:exit", "A:cleanup"}));
    // These calls already reach a new director, which is why there is no running scene and the
    // frame count is back to 0.
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_EQ(director()->getTotalFrames(), 0u);
}

TEST_F(DirectorTest, PopToLevelZeroEndsTheDirector) {
    auto* a = makeLogging<LoggingScene>("A");
    DirectorHarness::runAndEnter(a);
    // Level 0 would empty the stack, so it ends the director just as popping the last scene does:
    // an exit without an exitStart, then the cleanup.
    director()->popToSceneStackLevel(0);
    frame();
    EXPECT_EQ(lifeLog(), (Log{"A:exit", "A:cleanup"}));
}

TEST_F(DirectorTest, CallerErrorsOnTheStackTouchNothing) {
    // Popping an empty stack and passing null scenes must be ignored. The two frames show that no
    // pending scene or end request was left behind.
    director()->popScene();
    director()->pushScene(nullptr);
    director()->replaceScene(nullptr);
    director()->runWithScene(nullptr);
    frame();
    frame();
    EXPECT_EQ(director()->getRunningScene(), nullptr);

    // Replacing on an empty stack makes the scene the only one.
    auto* a = makeLogging<LoggingScene>("A");
    director()->replaceScene(a);
    // The passes are started explicitly here, whereas the tests that use runWithScene() need no
    // such call. The first pass after starting is skipped, so two frames are needed before A is
    // running.
    director()->startAnimation();
    frame();
    frame();
    EXPECT_EQ(director()->getRunningScene(), a);
}

// A transition scene does the entering and exiting of the scenes it joins itself.
class LoggingTransition : public test::Logging<TransitionScene> {};

TEST_F(DirectorTest, TransitionScenesTakeOverEnteringAndExiting) {
    auto* a = makeLogging<LoggingScene>("A");
    DirectorHarness::runAndEnter(a);
    auto* t = makeLogging<LoggingTransition>("T");

    // The log holds no exit or cleanup for A: with a transition coming in, the director leaves the
    // outgoing scene alone.
    director()->replaceScene(t);
    frame();
    EXPECT_EQ(lifeLog(), (Log{"T:enter", "T:enterDone", "T:draw*"}));

    lifeLog().clear();
    auto* b = makeLogging<LoggingScene>("B");
    director()->replaceScene(b);
    frame();
    // B was never entered by the transition, so the director enters it; a scene the
    // transition handed over to is running already and is not entered twice.
    EXPECT_EQ(lifeLog(), (Log{"T:exitStart", "T:exit", "T:cleanup", "B:enter", "B:enterDone", "B:draw*"}));
}

TEST_F(DirectorTest, NotificationNodeIsDrawnOverTheScene) {
    auto* a = makeLogging<LoggingScene>("A");
    auto* note = makeLogging<test::Logging<Node>>("N");
    // Setting the same node twice must not take a second reference. The count is 2, one for the
    // director and one from the creation; an extra retain would make it 3.
    director()->setNotificationNode(note);
    director()->setNotificationNode(note);
    EXPECT_EQ(note->getReferenceCount(), 2u);
    DirectorHarness::runAndEnter(a);
    frame();
    // The node is drawn after the scene in the same pass, which puts it on top.
    EXPECT_EQ(lifeLog(), (Log{"A:draw", "N:draw"}));
    director()->setNotificationNode(nullptr);
}

// ---- time ----

TEST_F(DirectorTest, DeltaTimeRules) {
    auto* a = makeLogging<LoggingScene>("A");
    recordUpdates();
    DirectorHarness::runAndEnter(a);
    updates.clear();

    frame(0);  // no time passed: skipped
    frame(-5000);  // the clock went back: clamped to 0 and skipped
    // The pass with the backward clock still stored its reading. This one is measured from there,
    // so the delta is 1e-6 and not -4999 microseconds. Of the three passes only this one draws.
    frame(1);  // one microsecond is above FLT_EPSILON
    EXPECT_EQ(updates, (std::vector<float>{1e-6f}));
    EXPECT_EQ(lifeLog(), (Log{"A:draw"}));

    // A failed reading skips the frame and keeps the last reading.
    FakeClock::setWorking(false);
    // The clock moves 10000 microseconds during the failed reading and 10000 more before the next
    // good one. As the old reading was kept, the next delta covers both: 0.02, with no time lost.
    frame(10000);
    FakeClock::setWorking(true);
    frame(10000);
    EXPECT_EQ(updates, (std::vector<float>{1e-6f, 0.02f}));

    // No upper clamp.
    frame(5000000);
    EXPECT_FLOAT_EQ(updates.back(), 5.0f);

    // The flag is used up by one pass: that pass has delta 0, is skipped and clears the flag. The
    // size stays at 3, for 1e-6, 0.02 and 5.0.
    director()->setNextDeltaTimeZero(true);
    EXPECT_TRUE(director()->isNextDeltaTimeZero());
    frame();
    EXPECT_FALSE(director()->isNextDeltaTimeZero());
    EXPECT_EQ(updates.size(), 3u);
}

TEST_F(DirectorTest, PausedDirectorDrawsWithoutUpdating) {
    auto* a = makeLogging<LoggingScene>("A");
    recordUpdates();
    DirectorHarness::runAndEnter(a);
    updates.clear();
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);

    // The second call must change nothing. If it saved the current interval again, it would save
    // the paused 0.25, and resume() could no longer bring back 1/60.
    director()->pause();
    director()->pause();
    EXPECT_TRUE(director()->isPaused());
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 0.25);
    frame(250000);  // the pass after pausing has delta 0
    EXPECT_TRUE(lifeLog().empty());
    frame(250000);
    frame(250000);
    // Of the three paused frames the first is skipped for its zero delta and the other two draw.
    // The scheduler is not run in any of them.
    EXPECT_EQ(lifeLog(), (Log{"A:draw", "A:draw"}));
    EXPECT_TRUE(updates.empty());

    director()->resume();
    EXPECT_FALSE(director()->isPaused());
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(director()->getDeltaTime(), 0.0f);
    frame();  // and so has the pass after resuming
    EXPECT_TRUE(updates.empty());
    frame();
    // The time spent paused does not reach the updates: the skipped pass renews the clock reading,
    // so the first update after resuming sees a single frame of 0.016.
    EXPECT_EQ(updates, (std::vector<float>{0.016f}));
    // Resuming a director that is not paused must leave the interval as it is.
    director()->resume();
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
}

TEST_F(DirectorTest, StoppedAnimationRunsNoPasses) {
    auto* a = makeLogging<LoggingScene>("A");
    DirectorHarness::runAndEnter(a);
    director()->stopAnimation();
    // The pool owns the creation reference and the retain adds the test's own, so the count is 2
    // until the pool is drained and 1 afterwards.
    Ref* object = (new test::Logging<Node>())->autorelease();
    object->retain();
    frame();
    EXPECT_TRUE(lifeLog().empty());
    // Nor is the pool drained.
    EXPECT_EQ(object->getReferenceCount(), 2u);

    // A new interval does not restart a stopped animation.
    director()->setAnimationInterval(1.0 / 30);
    frame();
    EXPECT_TRUE(lifeLog().empty());

    director()->startAnimation();
    // The first pass after the restart has delta 0 and draws nothing; the second gives the single
    // draw. The pool has been drained by then, which leaves the test's reference to release.
    frame();
    frame();
    EXPECT_EQ(lifeLog(), (Log{"A:draw"}));
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
}

// ---- frame events ----

TEST_F(DirectorTest, FrameEventsComeInOrder) {
    auto* a = makeLogging<LoggingScene>("A");
    // The view is set before the first frame because the dispatcher is disabled until there is
    // one, and the events would reach no listener.
    director()->setOpenGLView(FakeGLView::create(480, 320));
    EventDispatcher* dispatcher = director()->getEventDispatcher();
    std::vector<void*> userData;
    for (const char* name : {Director::EVENT_AFTER_UPDATE, Director::EVENT_AFTER_VISIT, Director::EVENT_AFTER_DRAW}) {
        std::string text = name;
        // The name is captured by value because the string ends with its loop turn, while the
        // listener is called later. The userData vector is captured by reference and outlives the
        // frames run below.
        dispatcher->addCustomEventListener(name, [text, &userData](EventCustom* event) {
            lifeLog().push_back(text);
            userData.push_back(event->getUserData());
        });
    }
    director()->getScheduler()->schedulePerFrame([](float) { lifeLog().push_back("update"); }, this, 0, false);

    director()->runWithScene(a);
    frame();
    EXPECT_TRUE(lifeLog().empty());
    frame();
    // The update and its event come before the pending scene is entered, so updates run ahead of
    // the scene switch within a pass.
    EXPECT_EQ(lifeLog(), (Log{"update", "director_after_update", "A:enter", "A:enterDone", "A:draw*",
                              "director_after_visit", "director_after_draw"}));
    // Each of the three events carries the director as its user data.
    EXPECT_EQ(userData, (std::vector<void*>(3, director())));
    // Two passes have been run, yet events were polled once and buffers swapped once.
    EXPECT_EQ(viewCalls().polls, 1);
    EXPECT_EQ(viewCalls().swaps, 1);

    // Paused: no update, no after-update event.
    lifeLog().clear();
    director()->pause();
    // The pass right after pausing is skipped for its zero delta, so two frames give one set of
    // events.
    frame(250000);
    frame(250000);
    EXPECT_EQ(lifeLog(), (Log{"A:draw", "director_after_visit", "director_after_draw"}));
}

TEST_F(DirectorTest, WithoutASceneThereIsNoAfterVisitEvent) {
    director()->setOpenGLView(FakeGLView::create(480, 320));
    for (const char* name : {Director::EVENT_AFTER_UPDATE, Director::EVENT_AFTER_VISIT, Director::EVENT_AFTER_DRAW}) {
        std::string text = name;
        director()->getEventDispatcher()->addCustomEventListener(name, [text](EventCustom*) { lifeLog().push_back(text); });
    }
    // No scene is run in this test, so the passes have to be started by hand. The after-draw event
    // is still sent at the end of the pass.
    director()->startAnimation();
    frame();
    frame();
    EXPECT_EQ(lifeLog(), (Log{"director_after_update", "director_after_draw"}));
}

TEST_F(DirectorTest, EventsReachNobodyBeforeThereIsAView) {
    director()->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW,
                                                             [](EventCustom*) { lifeLog().push_back("draw"); });
    // A plain scene writes nothing to the log, so an entry could come only from the listener. The
    // director has no view here, and its dispatcher is therefore still disabled.
    DirectorHarness::runAndEnter(Scene::create());
    frame();
    EXPECT_TRUE(lifeLog().empty());
}

// ---- autorelease pool ----

class Tracked : public Ref {
public:
    // Sets the flag for as long as the object lives. The bool belongs to the caller and must
    // outlive the object, because the destructor writes to it.
    explicit Tracked(bool* alive) : _alive(alive) { *_alive = true; }
    ~Tracked() override { *_alive = false; }

private:
    bool* _alive;
};

TEST_F(DirectorTest, ObjectsAutoreleasedInAFrameDieAfterIt) {
    DirectorHarness::runAndEnter(Scene::create());
    bool alive = false;
    director()->getScheduler()->schedulePerFrame(
        [&alive](float) {
            // Creates an object only when the last one is gone, so the flag always speaks for a
            // single object.
            if (!alive) (new Tracked(&alive))->autorelease();
        },
        this, 0, false);
    FakeClock::advanceMicroseconds(16000);
    // Called directly in place of frame(), so that the state between drawing and draining can be
    // seen. drawScene() leaves the pool alone.
    director()->drawScene();
    EXPECT_TRUE(alive);  // still there until the pass ends
    // The callback refers to a local variable and is removed as soon as it has done its work.
    // Clearing the pool by hand then stands in for the end of the pass.
    director()->getScheduler()->unscheduleUpdate(this);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(alive);

    bool inPass = false;
    director()->getScheduler()->schedulePerFrame(
        [&inPass](float) { (new Tracked(&inPass))->autorelease(); }, this, 0, false);
    // A whole pass this time: the callback creates the object, which sets the flag, and the drain
    // at the end of the same pass destroys it and clears the flag.
    frame();
    EXPECT_FALSE(inPass);
    director()->getScheduler()->unscheduleUpdate(this);
}

TEST_F(DirectorTest, SkippedPassesDrainThePoolToo) {
    DirectorHarness::runAndEnter(Scene::create());
    bool alive = false;
    (new Tracked(&alive))->autorelease();
    // A zero delta skips updating and drawing but not the drain. Otherwise, autoreleased objects
    // would pile up while the clock stands still.
    frame(0);  // skipped: no time passed
    EXPECT_FALSE(alive);

    // The first pass after starting is skipped and drains as well.
    director()->startAnimation();
    (new Tracked(&alive))->autorelease();
    frame();
    EXPECT_FALSE(alive);
}

// ---- end and purge ----

TEST_F(DirectorTest, EndPurgesOnTheNextPass) {
    auto* a = makeLogging<LoggingScene>("A");
    director()->setOpenGLView(FakeGLView::create(480, 320));
    DirectorHarness::runAndEnter(a);
    bool updated = false;
    director()->getScheduler()->schedulePerFrame([&updated](float) { updated = true; }, this, 0, false);

    // Only leaves a request. The scene is still entered and the view still open, so code running
    // in the current pass can finish with both.
    director()->end();
    EXPECT_TRUE(lifeLog().empty());
    EXPECT_EQ(viewCalls().ends, 0);

    // The purge takes the place of a normal pass: the scheduled update does not run, and the scene
    // is exited and cleaned up, without an exitStart, before the director goes.
    frame();
    EXPECT_FALSE(updated);
    EXPECT_EQ(lifeLog(), (Log{"A:exit", "A:cleanup"}));
    EXPECT_EQ(viewCalls().ends, 1);

    // The next use builds a fresh director.
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_EQ(director()->getOpenGLView(), nullptr);
    // The new director has no view, so its dispatcher is back in the disabled state.
    EXPECT_FALSE(director()->getEventDispatcher()->isEnabled());
}

// Records how many times the view had ended when it went.
class EndWatcher : public Ref {
public:
    // The count is written in the destructor, so the int must outlive this object.
    explicit EndWatcher(int* endsSeen) : _endsSeen(endsSeen) {}
    ~EndWatcher() override { *_endsSeen = viewCalls().ends; }

private:
    int* _endsSeen;
};

TEST_F(DirectorTest, WhatTheRendererHoldsGoesWhenTheDirectorEndsBeforeTheView) {
    director()->setOpenGLView(FakeGLView::create(480, 320));
    DirectorHarness::runAndEnter(Scene::create());
    // -1 means the object was never destroyed, which keeps that case apart from 0, destroyed
    // before the view ended.
    int endsSeen = -1;
    auto* held = new EndWatcher(&endsSeen);
    director()->getRenderer()->retainUntilRendered(held);
    // The renderer now holds the last reference. The next pass purges and does not render, so the
    // object can be freed only by the director's teardown, and the 0 below shows that this comes
    // before the view is ended.
    held->release();  // drawn, let go, and no frame renders it
    director()->end();
    frame();
    EXPECT_EQ(endsSeen, 0);
    EXPECT_EQ(viewCalls().ends, 1);
}

// ---- services ----

TEST_F(DirectorTest, InitialStateFollowsTheConfigurationDefaults) {
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(director()->getProjection(), Director::Projection::_3D);
    EXPECT_FALSE(director()->isDisplayStats());
    EXPECT_FALSE(director()->isPaused());
    EXPECT_EQ(director()->getContentScaleFactor(), 1.0f);
    // The window and visible sizes come from the view, and there is none yet.
    EXPECT_TRUE(director()->getWinSize().equals(Size::ZERO));
    EXPECT_TRUE(director()->getVisibleSize().equals(Size::ZERO));
    EXPECT_EQ(director()->getVisibleOrigin(), Vec2::ZERO);
    EXPECT_NE(director()->getScheduler(), nullptr);
    EXPECT_NE(director()->getActionManager(), nullptr);
    EXPECT_FALSE(director()->getEventDispatcher()->isEnabled());
    EXPECT_NE(director()->getRenderer(), nullptr);
    EXPECT_NE(director()->getTextureCache(), nullptr);
    EXPECT_STREQ(stageVersion(), "stage 3.2");
    auto* displayLink = dynamic_cast<DisplayLinkDirector*>(director());
    // Asserted, not merely expected, because the next line dereferences the pointer.
    ASSERT_NE(displayLink, nullptr);
    EXPECT_FALSE(displayLink->isInvalid());
}

TEST_F(DirectorTest, ServiceSettersRetainTheNewAndReleaseTheOld) {
    Scheduler* current = director()->getScheduler();
    // Used as a baseline instead of a fixed number, since other owners may hold the scheduler too.
    // Setting the current scheduler again must leave it unchanged.
    const unsigned int count = current->getReferenceCount();
    director()->setScheduler(current);
    EXPECT_EQ(current->getReferenceCount(), count);

    auto* other = new Scheduler();
    // Keeps the old scheduler alive once the director lets go of it. This retain and the
    // director's release cancel out, so the count equals the baseline again. The other scheduler
    // stands at 2, one from new and one from the director, and falls to 1 when null is set.
    current->retain();
    director()->setScheduler(other);
    EXPECT_EQ(other->getReferenceCount(), 2u);
    EXPECT_EQ(current->getReferenceCount(), count);
    director()->setScheduler(nullptr);
    EXPECT_EQ(other->getReferenceCount(), 1u);
    // Puts the original back before the test gives up its own references, so the director is left
    // with a live scheduler.
    director()->setScheduler(current);
    current->release();
    other->release();

    auto* dispatcher = new EventDispatcher();
    EventDispatcher* old = director()->getEventDispatcher();
    // The old dispatcher needs the same protection, or the swap could destroy it before it is put
    // back.
    old->retain();
    director()->setEventDispatcher(dispatcher);
    EXPECT_EQ(director()->getEventDispatcher(), dispatcher);
    director()->setEventDispatcher(old);
    old->release();
    dispatcher->release();
}

TEST_F(DirectorTest, FramesRunWithoutServices) {
    DirectorHarness::runAndEnter(Scene::create());
    director()->setEventDispatcher(nullptr);
    director()->setScheduler(nullptr);
    frame();
    // One frame was counted in runAndEnter() and one here: a pass without scheduler and dispatcher
    // still completes and counts.
    EXPECT_EQ(director()->getTotalFrames(), 2u);
}

TEST_F(DirectorTest, ViewSetsTheWindowAndEnablesEvents) {
    // The factor leaves the size in points alone and scales the size in pixels: 480 x 320 becomes
    // 960 x 640.
    director()->setContentScaleFactor(2);
    auto* view = FakeGLView::create(480, 320);
    director()->setOpenGLView(view);
    // Setting the same view again must neither retain it once more nor set the viewport a second
    // time.
    director()->setOpenGLView(view);
    EXPECT_EQ(view->getReferenceCount(), 2u);
    EXPECT_TRUE(director()->getWinSize().equals(Size(480, 320)));
    EXPECT_TRUE(director()->getWinSizeInPixels().equals(Size(960, 640)));
    EXPECT_TRUE(director()->getVisibleSize().equals(Size(480, 320)));
    EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
    EXPECT_EQ(viewCalls().viewports, 1);  // the projection sets the viewport
    EXPECT_NEAR(director()->getZEye(), 320 / 1.1566f, 1e-3);
}

// ---- projection ----

class ProjectionTest : public DirectorTest {
protected:
    // The projections are built from the window size, which is zero without a view.
    void SetUp() override { director()->setOpenGLView(FakeGLView::create(480, 320)); }

    // The clip-space position of a scene point.
    Vec4 clip(float x, float y) {
        // The model-view matrix is applied to the point first and the projection after it, hence
        // this order of the product.
        const Mat4 m = director()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) *
                       director()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        Vec4 c;
        m.transformVector(Vec4(x, y, 0, 1), &c);
        // Divides by w, so a visible point ends up between -1 and 1 on each axis under both
        // projections. Without it the perspective results could not be compared with the window
        // edges.
        return Vec4(c.x / c.w, c.y / c.w, c.z / c.w, 1);
    }
};

TEST_F(ProjectionTest, TwoDimensionalMapsTheWindowOntoClipSpace) {
    director()->setProjection(Director::Projection::_2D);
    EXPECT_EQ(director()->getProjection(), Director::Projection::_2D);
    Mat4 ortho;
    // Maps x to 2x/480 - 1 and y to 2y/320 - 1, so the corner (0, 0) lands on (-1, -1) and (480,
    // 320) on (1, 1).
    Mat4::createOrthographicOffCenter(0, 480, 0, 320, -1024, 1024, &ortho);
    EXPECT_EQ(director()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), ortho);
    EXPECT_EQ(director()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY);

    const Vec4 bottomLeft = clip(0, 0);
    const Vec4 topRight = clip(480, 320);
    EXPECT_NEAR(bottomLeft.x, -1, 1e-6);
    EXPECT_NEAR(bottomLeft.y, -1, 1e-6);
    EXPECT_NEAR(topRight.x, 1, 1e-6);
    EXPECT_NEAR(topRight.y, 1, 1e-6);

    // Screen coordinates start at the top left and scene coordinates at the bottom left, so y is
    // mirrored: 0 becomes 320 - 0 = 320. The conversion back mirrors it the same way.
    const Vec2 gl = director()->convertToGL(Vec2(0, 0));
    EXPECT_NEAR(gl.x, 0, 1e-3);
    EXPECT_NEAR(gl.y, 320, 1e-3);
    const Vec2 ui = director()->convertToUI(Vec2(480, 0));
    EXPECT_NEAR(ui.x, 480, 1e-3);
    EXPECT_NEAR(ui.y, 320, 1e-3);
}

TEST_F(ProjectionTest, ThreeDimensionalLooksAtTheWindowCentre) {
    director()->setProjection(Director::Projection::_3D);
    const float zeye = 320 / 1.1566f;
    EXPECT_NEAR(director()->getZEye(), 276.67f, 0.01f);
    Mat4 expected;
    Mat4 perspective;
    Mat4 lookAt;
    // The aspect ratio is 1.5 and the far plane lies at about 276.67 + 160 = 436.67. The eye
    // stands straight above the window centre, (240, 160).
    Mat4::createPerspective(60, 480.0f / 320, 10, zeye + 160, &perspective);
    Mat4::createLookAt(Vec3(240, 160, zeye), Vec3(240, 160, 0), Vec3(0, 1, 0), &lookAt);
    // The look-at part is multiplied into the projection, so the model-view stack does not carry
    // the camera.
    expected = perspective * lookAt;
    EXPECT_EQ(director()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), expected);

    // The z = 0 plane fills the view (the eye distance is rounded, so nearly exactly).
    const Vec4 topRight = clip(480, 320);
    // Half the visible height at the eye distance is 276.67 * tan(30°), about 159.74 instead of
    // 160. The window corner therefore lands near 1.0017, which the tolerance of 2e-3 allows for.
    EXPECT_NEAR(topRight.x, 1, 2e-3);
    EXPECT_NEAR(topRight.y, 1, 2e-3);
    const Vec4 centre = clip(240, 160);
    EXPECT_NEAR(centre.x, 0, 1e-6);
    EXPECT_NEAR(centre.y, 0, 1e-6);

    // Includes two opposite corners, the centre and a point off both axes of symmetry, so a
    // swapped axis or a wrong offset would show.
    for (const Vec2& p : {Vec2(0, 0), Vec2(240, 160), Vec2(13.5f, 300), Vec2(480, 320)}) {
        const Vec2 back = director()->convertToGL(director()->convertToUI(p));
        EXPECT_NEAR(back.x, p.x, 1e-2) << p.x << "," << p.y;
        EXPECT_NEAR(back.y, p.y, 1e-2) << p.x << "," << p.y;
    }
    const Vec2 gl = director()->convertToGL(Vec2(0, 0));
    // The same rounding puts the view's corner on the z = 0 plane about 0.39 points inside the
    // window in x and 0.26 in y, hence the wide tolerance of half a point.
    EXPECT_NEAR(gl.x, 0, 0.5);
    EXPECT_NEAR(gl.y, 320, 0.5);
}

TEST_F(ProjectionTest, CustomLeavesTheStacksButStillTellsListeners) {
    int changes = 0;
    director()->getEventDispatcher()->addCustomEventListener(Director::EVENT_PROJECTION_CHANGED,
                                                             [&changes](EventCustom*) { changes++; });
    // Both stacks get a matrix that no projection would produce, so a rebuild or reset by the
    // custom mode would be noticed.
    Mat4 mine;
    Mat4::createTranslation(1, 2, 3, &mine);
    director()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, mine);
    director()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, mine);

    director()->setProjection(Director::Projection::CUSTOM);
    // The listener was added after SetUp() had set the view, so this counts just the change to the
    // custom projection.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(director()->getProjection(), Director::Projection::CUSTOM);
    EXPECT_EQ(director()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), mine);
    EXPECT_EQ(director()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), mine);

    director()->setProjection(Director::Projection::_2D);
    EXPECT_EQ(changes, 2);
}

TEST_F(ProjectionTest, ConversionsWithoutAViewLeaveThePoint) {
    // With no view there is no window to mirror against, so the points come back unchanged.
    director()->setOpenGLView(nullptr);
    EXPECT_EQ(director()->convertToGL(Vec2(3, 4)), Vec2(3, 4));
    EXPECT_EQ(director()->convertToUI(Vec2(3, 4)), Vec2(3, 4));
}

// ---- matrix stacks ----

TEST_F(DirectorTest, MatrixStackOperations) {
    const auto mv = MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW;
    Mat4 t;
    Mat4::createTranslation(1, 2, 3, &t);
    Mat4 s;
    Mat4::createRotationX(0.5f, &s);

    director()->resetMatrixStack();
    for (auto type : {mv, MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE}) {
        EXPECT_EQ(director()->getMatrix(type), Mat4::IDENTITY);
        director()->loadMatrix(type, t);
        // Pushing copies the top, so the value reads the same before and after. The multiplication
        // puts the new matrix on the right, and the identity replaces just the copy: the pop
        // brings t back.
        director()->pushMatrix(type);
        EXPECT_EQ(director()->getMatrix(type), t);
        director()->multiplyMatrix(type, s);
        EXPECT_EQ(director()->getMatrix(type), t * s);
        director()->loadIdentityMatrix(type);
        EXPECT_EQ(director()->getMatrix(type), Mat4::IDENTITY);
        director()->popMatrix(type);
        EXPECT_EQ(director()->getMatrix(type), t);
    }
    // Each stack is its own.
    director()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE, s);
    EXPECT_EQ(director()->getMatrix(mv), t);

    // Other types do nothing, and read the model-view top.
    const auto bogus = static_cast<MATRIX_STACK_TYPE>(7);
    // Had this load fallen through to the model-view stack, the read below would return s. It
    // returns t, so only reading falls back to that stack.
    director()->loadMatrix(bogus, s);
    director()->pushMatrix(bogus);
    director()->popMatrix(bogus);
    EXPECT_EQ(director()->getMatrix(bogus), t);

    // The last matrix of a stack is never popped.
    director()->popMatrix(mv);
    EXPECT_EQ(director()->getMatrix(mv), t);

    director()->resetMatrixStack();
    EXPECT_EQ(director()->getMatrix(mv), Mat4::IDENTITY);
    EXPECT_EQ(director()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE), Mat4::IDENTITY);
}

TEST_F(DirectorTest, LegacyMatrixCallsWorkOnTheModelViewStack) {
    director()->resetMatrixStack();
    EXPECT_EQ(currentActiveStackType, MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // These calls take no stack argument and work on the active one. The projection stack must
    // stay at identity while the model-view stack changes.
    kmGLPushMatrix();
    kmGLTranslatef(5, 6, 7);
    Mat4 t;
    Mat4::createTranslation(5, 6, 7, &t);
    EXPECT_EQ(director()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), t);
    EXPECT_EQ(director()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), Mat4::IDENTITY);
    kmGLPopMatrix();
    EXPECT_EQ(director()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY);
    kmGLLoadMatrix(&t);
    EXPECT_EQ(director()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), t);
    // A null matrix is ignored and the top keeps its value.
    kmGLLoadMatrix(nullptr);
    EXPECT_EQ(director()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), t);
}

TEST_F(DirectorTest, TheFramePushesAndPopsTheModelView) {
    Mat4 t;
    Mat4::createTranslation(1, 0, 0, &t);
    auto* a = makeLogging<LoggingScene>("A");
    DirectorHarness::runAndEnter(a);
    // Loaded after the scene is entered, so exactly one frame runs on top of it. An unmatched push
    // or pop in that frame, or a change made without a push, could replace this matrix.
    director()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, t);
    frame();
    EXPECT_EQ(director()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), t);
}

}  // namespace
}  // namespace stage
