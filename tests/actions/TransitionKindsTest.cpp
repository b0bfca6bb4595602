/*
 * Runs the concrete scene transitions through the director and checks the promises they share:
 * events in a fixed order, input off while they run, and both scenes at rest afterwards. A table
 * of named factories lets the same checks loop over the kinds, first run to the end and then cut
 * short by another replaceScene. The remaining checks cover what differs between kinds, such as
 * early endings, grid sizes, drawing order and the state in mid-run. The event log keeps growing,
 * so it is cleared before a part that compares it afresh.
 */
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

// One row of the table: a name for failure messages and for leaving a kind out, and a way to make
// a new transition, since each run needs its own.
struct Kind {
    const char* name;
    TransitionFactory make;
};

// Covers the classes whose create needs just a duration and a scene. A kind with a further
// argument, such as TransitionPageTurn, gets a hand-written row in the table.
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
    if (auto* k = dynamic_cast<TransitionOutSceneTiles*>(t)) return {k->getOutSceneProxy()};
    if (auto* k = dynamic_cast<TransitionSplitCols*>(t)) return {k->getGridProxy()};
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
            // The test reads t after the hand-over, when the director has let go of it, so it
            // needs a reference of its own.
            TransitionScene* t = keep(k.make(duration, b));
            ASSERT_NE(t, nullptr);
            director()->replaceScene(t);
            frames(1);
            // Holds for the zero duration too: such a transition is still running after its first
            // frame.
            EXPECT_FALSE(director()->getEventDispatcher()->isEnabled());
            ASSERT_TRUE(runUntilShown(b, 120));
            EXPECT_EQ(events(), (Log{"A:exitStart", "B:enter", "A:exit", "B:enterDone", "A:cleanup"}));
            expectHandedOver(b, a);
            EXPECT_EQ(t->getChildrenCount(), 0);
            EXPECT_FALSE(t->isRunning());
            for (NodeGrid* proxy : proxiesOf(t)) EXPECT_EQ(proxy->getTarget(), nullptr);
            frames(2);
            // The same log as before the two extra frames: no late event reaches either scene.
            EXPECT_EQ(events(), (Log{"A:exitStart", "B:enter", "A:exit", "B:enterDone", "A:cleanup"}));
            // Brings the scene stack and the log back to a known state, or the next kind would be
            // compared with this one's events as well.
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
        // Four frames put the 0.2 s transition in the middle of its run. Clearing the log then
        // drops the events of its start, so what is compared below begins with the replacement.
        frames(4);
        lifeLog().clear();
        director()->replaceScene(c);
        ASSERT_TRUE(runUntilShown(c, 5));
        // 0.2 s is 12 frames of 1/60 s, so a finish still pending would fall within these 30 and
        // show up in the log.
        frames(30);  // past the transition's end
        EXPECT_EQ(director()->getRunningScene(), c);
        // B had been entered but had not yet got its enterDone, and being cut short gives it just
        // the exit.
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
    // b is still the incoming scene of the running transition. It has to be exited with that
    // transition before it is entered in its own right, hence B:exit ahead of a single B:enter.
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
    // With a duration of 100 s, being shown within 4 frames can only come from finishing early.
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

TEST_F(TransitionKindsTest, SizesOrdersTagsAndDefaults) {
    // Tiles: the height gets 12 and the width 12 * width / height cut to a whole number, so 12 *
    // 1136 / 640 = 21.3 gives 21. Pages: 16 x 12 for a window wider than high, otherwise 12 x 16,
    // the square one included.
    struct GridCase {
        Size window, tiles, page;
    } grids[] = {{Size(960, 640), Size(18, 12), Size(16, 12)},
                 {Size(1136, 640), Size(21, 12), Size(16, 12)},
                 {Size(1024, 768), Size(16, 12), Size(16, 12)},
                 {Size(640, 960), Size(8, 12), Size(12, 16)},
                 {Size(500, 500), Size(12, 12), Size(12, 16)}};
    for (const GridCase& c : grids) {
        EXPECT_TRUE(TransitionTurnOffTiles::tileGridSize(c.window).equals(c.tiles)) << c.window.width;
        EXPECT_TRUE(TransitionPageTurn::pageGridSize(c.window).equals(c.page)) << c.window.width;
    }
    EXPECT_EQ(kSceneFadeTag, -86050082);

    auto* a = scene("A");
    runAndEnter(a);
    auto* b = scene("B");
    struct OrderCase {
        TransitionScene* t;
        bool inOnTop;
    } orders[] = {{TransitionSlideInL::create(1, b), false}, {TransitionSlideInR::create(1, b), true},
                  {TransitionSlideInT::create(1, b), false}, {TransitionSlideInB::create(1, b), true},
                  {TransitionMoveInL::create(1, b), true},   {TransitionFadeTR::create(1, b), false},
                  {TransitionProgressInOut::create(1, b), false},
                  {TransitionPageTurn::create(1, b, true), true},
                  {TransitionPageTurn::create(1, b, false), false}};
    // Tells which scene is drawn over the other. Slides from the left and top keep the incoming
    // scene below, those from the right and bottom put it above, and a page turned back lays it
    // over the outgoing one.
    for (const OrderCase& c : orders) EXPECT_EQ(c.t->isInSceneOnTop(), c.inOnTop);

    EXPECT_EQ(TransitionFlipX::create(1, b)->getOrientation(), TransitionScene::Orientation::SECOND);
    EXPECT_EQ(TransitionFlipY::create(1, b)->getOrientation(), TransitionScene::Orientation::FIRST);
    EXPECT_EQ(TransitionZoomFlipAngular::create(1, b)->getOrientation(), TransitionScene::Orientation::SECOND);
    EXPECT_EQ(TransitionFade::create(1, b, Color3B(10, 20, 30))->getFadeColor(), Color4B(10, 20, 30, 0));
    // The default colour is black, and the alpha is 0 whether or not a colour is given.
    EXPECT_EQ(TransitionFade::create(1, b)->getFadeColor(), Color4B(0, 0, 0, 0));

    // Mid-run: the slide placed the incoming scene next to the window, the progress kind
    // shows its timer at z order 2 and the fade its layer.
    auto* slide = keep(TransitionSlideInL::create(1, b));
    director()->replaceScene(slide);
    frames(1);
    EXPECT_LT(b->getPosition().x, 0.0f);
    // The bound includes the starting place, since the scene may not have moved yet after one
    // frame. Both scenes move together, 15.5 apart: with the outgoing one at 0, the incoming one
    // starts at -15.5.
    EXPECT_GE(b->getPosition().x, -15.5f);
    EXPECT_EQ(a->getPosition().x - b->getPosition().x, 15.5f);
    ASSERT_TRUE(runUntilShown(b, 90));

    auto* c = scene("C");
    auto* progress = keep(TransitionProgressInOut::create(1, c));
    EXPECT_EQ(progress->getFromPercentage(), 0.0f);
    director()->replaceScene(progress);
    frames(2);
    EXPECT_EQ(progress->getFromPercentage(), 0.0f);
    EXPECT_EQ(progress->getToPercentage(), 100.0f);
    Node* timer = progress->getChildByTag(kSceneProgressTag);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getLocalZOrder(), 2);
    EXPECT_TRUE(b->isVisible());  // the in-out kind hides nothing
    ASSERT_TRUE(runUntilShown(c, 90));

    auto* d = scene("D");
    auto* fade = keep(TransitionFade::create(1, d));
    director()->replaceScene(fade);
    frames(2);
    Node* layer = fade->getChildByTag(kSceneFadeTag);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getLocalZOrder(), 2);
    // The incoming scene stays hidden while the layer is still covering the outgoing one; the swap
    // comes around the midpoint.
    EXPECT_FALSE(d->isVisible());
    ASSERT_TRUE(runUntilShown(d, 90));
}

}  // namespace
}  // namespace stage::test
