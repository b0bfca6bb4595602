/*
 * Pins down the hand-over between two scenes with the plain transition, ended by a direct call of
 * finish so that no particular animation matters. The transition takes the running scene as its
 * outgoing one when it is created, enters the incoming scene while it runs, and puts both at rest
 * in finish. The incoming scene takes over in a later frame, which is why the tests step on with
 * runUntilShown before they look at the final state.
 */
#include "stage/actions/TransitionScene.h"
#include "stage/foundation/EventCustom.h"
#include "stage/foundation/EventListenerCustom.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/platform/GLView.h"
#include "TransitionTestSupport.h"

#include <cmath>
#include <limits>

namespace stage::test {
namespace {

using TransitionSceneTest = TransitionTest;

TEST_F(TransitionSceneTest, BothScenesGetTheirEventsInOrderAndOneSceneIsLeftRunning) {
    auto* a = scene("A");
    runAndEnter(a);
    auto* b = scene("B");
    auto* t = loggingTransition(1.0f, b);
    EXPECT_EQ(t->getOutScene(), a);
    EXPECT_TRUE(t->isInSceneOnTop());

    director()->replaceScene(t);
    frames(1);
    EXPECT_EQ(events(), (Log{"T:enter", "A:exitStart", "B:enter", "T:enterDone"}));
    EXPECT_FALSE(director()->getEventDispatcher()->isEnabled());
    // The out scene is drawn first, the in scene over it.
    Log draws;
    // The log holds life-cycle lines and draw lines; this keeps the draw lines of the two scenes
    // and cuts them to the name.
    for (const std::string& line : lifeLog())
        if (line.rfind("A:draw", 0) == 0 || line.rfind("B:draw", 0) == 0) draws.push_back(line.substr(0, 1));
    EXPECT_EQ(draws, (Log{"A", "B"}));

    lifeLog().clear();
    t->finish();
    ASSERT_TRUE(runUntilShown(b));
    // B's enterDone waits for A's exit, and the cleanups come last, when both the transition and A
    // have been exited.
    EXPECT_EQ(events(), (Log{"T:exitStart", "T:exit", "A:exit", "B:enterDone", "T:cleanup", "A:cleanup"}));
    expectHandedOver(b, a);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(t->getChildrenCount(), 0);

    // Nothing more reaches either scene afterwards.
    lifeLog().clear();
    frames(3);
    EXPECT_EQ(events(), Log{});
}

TEST_F(TransitionSceneTest, PushedTransitionKeepsTheOutSceneOnTheStackUncleaned) {
    auto* a = scene("A");
    runAndEnter(a);
    auto* b = scene("B");
    auto* t = loggingTransition(1.0f, b);
    director()->pushScene(t);
    frames(1);
    t->finish();
    ASSERT_TRUE(runUntilShown(b));
    // No A:cleanup here, unlike after replaceScene: A stays on the stack and must be able to run
    // again, as popScene shows below.
    EXPECT_EQ(events(), (Log{"T:enter", "A:exitStart", "B:enter", "T:enterDone", "T:exitStart", "T:exit",
                             "A:exit", "B:enterDone", "T:cleanup"}));
    EXPECT_EQ(director()->getRunningScene(), b);

    lifeLog().clear();
    director()->popScene();
    ASSERT_TRUE(runUntilShown(a));
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(events(), (Log{"B:exitStart", "B:exit", "B:cleanup", "A:enter", "A:enterDone"}));
}

TEST_F(TransitionSceneTest, FirstSceneTransitionLeavesANewEmptyScene) {
    auto* b = scene("B");
    auto* t = loggingTransition(0.5f, b);
    // With no running scene to take, the transition makes an empty one of its own. That scene
    // writes no log, hence no lines for it below.
    Scene* out = t->getOutScene();
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, b);
    EXPECT_EQ(out->getChildrenCount(), 0);
    director()->runWithScene(t);
    frames(2);
    EXPECT_TRUE(b->isRunning());
    t->finish();
    ASSERT_TRUE(runUntilShown(b));
    EXPECT_FALSE(out->isRunning());
    EXPECT_EQ(events(), (Log{"T:enter", "B:enter", "T:enterDone", "T:exitStart", "T:exit", "B:enterDone",
                             "T:cleanup"}));
}

TEST_F(TransitionSceneTest, NoEventReachesAnyListenerWhileItRunsAndATapDoesNoHarm) {
    auto* a = scene("A");
    runAndEnter(a);
    EventDispatcher* dispatcher = director()->getEventDispatcher();
    int customs = 0, taps = 0;
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("ping", [&](EventCustom*) { customs++; }), 1);
    auto* touch = EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [&](Touch*, Event*) {
        taps++;
        return true;
    };
    // Tied to a in the scene graph, unlike the fixed-priority listener above, so it no longer
    // counts once a has left.
    dispatcher->addEventListenerWithSceneGraphPriority(touch, a);

    auto tap = [] {
        intptr_t id = 1;
        float x = 100, y = 100;
        GLView* view = Director::getInstance()->getOpenGLView();
        view->handleTouchesBegin(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
    };
    auto* b = scene("B");
    auto* t = keep(TransitionScene::create(1.0f, b));
    director()->replaceScene(t);
    frames(1);
    dispatcher->dispatchCustomEvent("ping");
    tap();
    frames(1);
    // finish does not turn input back on by itself: the tap and the event right after it are still
    // dropped, until the incoming scene has taken over.
    t->finish();
    tap();
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(customs, 0);
    EXPECT_EQ(taps, 0);

    ASSERT_TRUE(runUntilShown(b));
    dispatcher->dispatchCustomEvent("ping");
    tap();
    EXPECT_EQ(customs, 1);
    EXPECT_EQ(taps, 0);  // the listener's scene is gone
}

TEST_F(TransitionSceneTest, FinishResetsBothScenes) {
    auto* a = scene("A");
    runAndEnter(a);
    auto* b = scene("B");
    auto* t = keep(TransitionScene::create(1.0f, b));
    director()->replaceScene(t);
    frames(1);
    Mat4 shift;
    Mat4::createTranslation(5, 6, 0, &shift);
    // Sets what an animation might leave on the scenes, the additional transform included:
    // resetting position, scale and rotation alone would still leave a matrix shifted by (5, 6).
    for (Scene* s : {static_cast<Scene*>(a), static_cast<Scene*>(b)}) {
        s->setPosition(Vec2(30, 40));
        s->setScale(0.25f);
        s->setRotation(33);
        s->setAdditionalTransform(&shift);
        s->setVisible(false);
    }
    t->finish();
    EXPECT_TRUE(b->isVisible());
    // The outgoing scene is hidden for now; the first test finds it visible again once the
    // hand-over is done.
    EXPECT_FALSE(a->isVisible());
    for (Scene* s : {static_cast<Scene*>(a), static_cast<Scene*>(b)}) {
        EXPECT_EQ(s->getPosition(), Vec2::ZERO);
        EXPECT_EQ(s->getScale(), 1.0f);
        EXPECT_EQ(s->getRotation(), 0.0f);
        EXPECT_EQ(s->getNodeToParentTransform(), Mat4::IDENTITY);
    }
    ASSERT_TRUE(runUntilShown(b));
    expectHandedOver(b, a);
}

TEST_F(TransitionSceneTest, BadInputIsRefusedOrRunsAsZero) {
    auto* a = scene("A");
    runAndEnter(a);
    auto* b = scene("B");
    EXPECT_EQ(TransitionScene::create(1.0f, nullptr), nullptr);
    EXPECT_EQ(TransitionScene::create(1.0f, a), nullptr);  // already running
    EXPECT_EQ(TransitionSceneOriented::create(1.0f, nullptr, TransitionScene::Orientation::FIRST), nullptr);
    // Negative and NaN durations run as zero. NaN compares false with every number, so a test for
    // a value below 0 would not catch it.
    struct Case {
        float given, expected;
    } cases[] = {{2.5f, 2.5f}, {0.0f, 0.0f}, {-1.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {-std::numeric_limits<float>::infinity(), 0.0f}};
    for (const Case& c : cases) {
        auto* t = TransitionScene::create(c.given, b);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getDuration(), c.expected) << c.given;
    }
    auto* o = TransitionSceneOriented::create(1.0f, b, TransitionScene::Orientation::SECOND);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->getOrientation(), TransitionScene::Orientation::SECOND);
}

}  // namespace
}  // namespace stage::test
