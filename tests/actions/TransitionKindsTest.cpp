#include "stage/actions/TransitionFades.h"
#include "stage/actions/TransitionFlips.h"
#include "stage/actions/TransitionMoves.h"
#include "stage/actions/TransitionPageTurn.h"
#include "stage/actions/TransitionProgress.h"
#include "stage/actions/TransitionTiles.h"
#include "stage/scene/NodeGrid.h"
#include "TransitionTestSupport.h"

#include <functional>

namespace stage::test {
namespace {

using TransitionFactory = std::function<TransitionScene*(float, Scene*)>;

struct Kind {
    const char* name;
    TransitionFactory make;
};

template <class T>
Kind kind(const char* name) {
    return {name, [](float d, Scene* s) -> TransitionScene* { return T::create(d, s); }};
}

const std::vector<Kind>& allKinds() {
    static const std::vector<Kind> kinds = {
        kind<TransitionRotoZoom>("RotoZoom"),
        kind<TransitionJumpZoom>("JumpZoom"),
        kind<TransitionMoveInL>("MoveInL"),
        kind<TransitionMoveInR>("MoveInR"),
        kind<TransitionMoveInT>("MoveInT"),
        kind<TransitionMoveInB>("MoveInB"),
        kind<TransitionSlideInL>("SlideInL"),
        kind<TransitionSlideInR>("SlideInR"),
        kind<TransitionSlideInT>("SlideInT"),
        kind<TransitionSlideInB>("SlideInB"),
        kind<TransitionShrinkGrow>("ShrinkGrow"),
        kind<TransitionFlipX>("FlipX"),
        kind<TransitionFlipY>("FlipY"),
        kind<TransitionFlipAngular>("FlipAngular"),
        kind<TransitionZoomFlipX>("ZoomFlipX"),
        kind<TransitionZoomFlipY>("ZoomFlipY"),
        kind<TransitionZoomFlipAngular>("ZoomFlipAngular"),
        kind<TransitionFade>("Fade"),
        kind<TransitionCrossFade>("CrossFade"),
        kind<TransitionTurnOffTiles>("TurnOffTiles"),
        kind<TransitionSplitCols>("SplitCols"),
        kind<TransitionSplitRows>("SplitRows"),
        kind<TransitionFadeTR>("FadeTR"),
        kind<TransitionFadeBL>("FadeBL"),
        kind<TransitionFadeUp>("FadeUp"),
        kind<TransitionFadeDown>("FadeDown"),
        {"PageTurn", [](float d, Scene* s) -> TransitionScene* { return TransitionPageTurn::create(d, s, false); }},
        {"PageTurnBack", [](float d, Scene* s) -> TransitionScene* { return TransitionPageTurn::create(d, s, true); }},
        kind<TransitionProgress>("Progress"),
        kind<TransitionProgressRadialCCW>("ProgressRadialCCW"),
        kind<TransitionProgressRadialCW>("ProgressRadialCW"),
        kind<TransitionProgressHorizontal>("ProgressHorizontal"),
        kind<TransitionProgressVertical>("ProgressVertical"),
        kind<TransitionProgressInOut>("ProgressInOut"),
        kind<TransitionProgressOutIn>("ProgressOutIn"),
    };
    return kinds;
}

// The grid proxies a kind keeps, to check that none holds a scene after the end.
std::vector<NodeGrid*> proxiesOf(TransitionScene* t) {
    if (auto* k = dynamic_cast<TransitionTurnOffTiles*>(t)) return {k->getOutSceneProxy()};
    if (auto* k = dynamic_cast<TransitionSplitCols*>(t)) return {k->getGridProxy()};
    if (auto* k = dynamic_cast<TransitionFadeTR*>(t)) return {k->getOutSceneProxy()};
    if (auto* k = dynamic_cast<TransitionPageTurn*>(t)) return {k->getInSceneProxy(), k->getOutSceneProxy()};
    return {};
}

using TransitionKindsTest = TransitionTest;

TEST_F(TransitionKindsTest, EveryKindRunsToItsEndAndHandsOver) {
    for (float duration : {0.3f, 0.0f}) {
        for (const Kind& k : allKinds()) {
            SCOPED_TRACE(std::string(k.name) + " over " + std::to_string(duration));
            auto* a = scene("A");
            runAndEnter(a);
            auto* b = scene("B");
            TransitionScene* t = keep(k.make(duration, b));
            ASSERT_NE(t, nullptr);
            director()->replaceScene(t);
            frames(1);
            EXPECT_FALSE(director()->getEventDispatcher()->isEnabled());
            ASSERT_TRUE(runUntilShown(b, 120));
            EXPECT_EQ(events(), (Log{"A:exitStart", "B:enter", "A:exit", "B:enterDone", "A:cleanup"}));
            expectHandedOver(b, a);
            EXPECT_EQ(t->getChildrenCount(), 0);
            EXPECT_FALSE(t->isRunning());
            for (NodeGrid* proxy : proxiesOf(t)) EXPECT_EQ(proxy->getTarget(), nullptr);
            frames(2);
            EXPECT_EQ(events(), (Log{"A:exitStart", "B:enter", "A:exit", "B:enterDone", "A:cleanup"}));
            director()->popToRootScene();
            frames(1);
            lifeLog().clear();
        }
    }
}

// A second replaceScene while a transition runs: the transition is exited and freed, the
// actions it started stop with it (no call of finish reaches it afterwards), the new
// scene is entered once and input is back on.
TEST_F(TransitionKindsTest, ReplacingARunningTransitionLeavesOnlyTheNewSceneRunning) {
    for (const Kind& k : allKinds()) {
        if (std::string(k.name) == "Progress") continue;  // ends at once
        SCOPED_TRACE(k.name);
        auto* a = scene("A");
        runAndEnter(a);
        auto* b = scene("B");
        auto* c = scene("C");
        director()->replaceScene(k.make(0.2f, b));  // held by the director only
        frames(4);
        lifeLog().clear();
        director()->replaceScene(c);
        ASSERT_TRUE(runUntilShown(c, 5));
        frames(30);  // past the transition's end
        EXPECT_EQ(director()->getRunningScene(), c);
        EXPECT_EQ(events(), (Log{"A:exit", "B:exit", "C:enter", "C:enterDone"}));
        EXPECT_TRUE(c->isRunning());
        EXPECT_FALSE(b->isRunning());
        EXPECT_FALSE(a->isRunning());
        EXPECT_EQ(b->getNumberOfRunningActions(), 0);
        EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
        lifeLog().clear();
    }
}

TEST_F(TransitionKindsTest, ReplacingARunningTransitionByItsOwnSceneEntersItAgainOnce) {
    auto* a = scene("A");
    runAndEnter(a);
    auto* b = scene("B");
    director()->replaceScene(TransitionMoveInL::create(0.5f, b));
    frames(3);
    lifeLog().clear();
    director()->replaceScene(b);
    ASSERT_TRUE(runUntilShown(b, 5));
    frames(40);
    EXPECT_EQ(events(), (Log{"A:exit", "B:exit", "B:enter", "B:enterDone"}));
    EXPECT_TRUE(b->isRunning());
    // The move towards the centre stopped with the transition; the scene is put at rest.
    EXPECT_EQ(b->getNumberOfRunningActions(), 0);
    EXPECT_EQ(b->getPosition(), Vec2::ZERO);
}

TEST_F(TransitionKindsTest, ProgressWithoutTimerOrCaptureFinishesAtOnce) {
    // The base kind makes no timer node.
    auto* a = scene("A");
    runAndEnter(a);
    auto* b = scene("B");
    director()->replaceScene(TransitionProgress::create(100.0f, b));
    ASSERT_TRUE(runUntilShown(b, 4));
    expectHandedOver(b, a);

    // A window too small for a capture: no render texture.
    director()->setOpenGLView(ViewportGLView::create(0.5f, 0.5f));
    auto* c = scene("C");
    director()->replaceScene(TransitionProgressRadialCW::create(100.0f, c));
    ASSERT_TRUE(runUntilShown(c, 4));
    expectHandedOver(c, b);
    auto* d = scene("D");
    director()->replaceScene(TransitionCrossFade::create(100.0f, d));
    ASSERT_TRUE(runUntilShown(d, 4));
    expectHandedOver(d, c);
}

}  // namespace
}  // namespace stage::test
