/*
 * Checks how a ScrollView moves its inner container when it is jumped, dragged, flung, bounced or
 * scrolled over time. Most tests build a 200 x 300 view over a taller container, act on it by a
 * call or by driven touches, and step time with update(). They then compare the container's
 * position or edges, and the events logged in the fixture's shared vector. With a 900 high
 * container the position runs from y -600, content top at the view's top, to y 0, content bottom
 * at the view's bottom.
 */
#include "stage/scene/Scene.h"
#include "stage/ui/ScrollView.h"
#include "support/DirectorHarness.h"
#include "TouchDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace stage::test {
namespace {

using ui::ScrollView;
using ui::Widget;
using Ev = ScrollView::EventType;

// NaN fails every ordinary comparison, so a plain range check can let it through; the tests pass
// it to sizes, percents and times.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class ScrollViewTest : public WindowedDirectorTest {
protected:
    // The base fixture comes up first, and the scene must be running before view() adds anything
    // to it.
    void SetUp() override {
        WindowedDirectorTest::SetUp();
        scene = Scene::create();
        DirectorHarness::runAndEnter(scene);
    }

    // A 200 x 300 view at the origin over a `inner` container, logging its events.
    ScrollView* view(const Size& inner, ScrollView::Direction dir = ScrollView::Direction::VERTICAL) {
        ScrollView* v = ScrollView::create();
        v->setContentSize(Size(200, 300));
        v->setDirection(dir);
        v->setInnerContainerSize(inner);
        // The listener captures the fixture, so all views made within one test log into the same
        // vector.
        v->addEventListener([this](Ref*, Ev e) { events.push_back(static_cast<int>(e)); });
        scene->addChild(v);
        // Drops whatever the setup calls raised, so that a test sees only the events it causes
        // itself.
        events.clear();
        return v;
    }

    // The container's lower left corner in the view: y is 300 minus the container height while its
    // top is aligned.
    static Vec2 at(ScrollView* v) { return v->getInnerContainer()->getPosition(); }

    // A press at `from`, a move by `by` in one step, held for `held` seconds of updates.
    void drag(ScrollView* v, const Vec2& from, const Vec2& by, float held) {
        touch.began(from);
        touch.moved(from + by);
        // The small slack keeps float rounding from adding a step: 0.02 held gives exactly two
        // updates and 0 gives none.
        for (float t = 0; t + 1e-6f < held; t += 0.01f) v->update(0.01f);
        // Lifts at the point of the last move, so the release itself adds no distance.
        touch.ended(from + by);
    }

    Scene* scene = nullptr;
    TouchDriver touch;
    std::vector<int> events;
};

TEST_F(ScrollViewTest, InnerContainerIsRaisedToTheViewAndStandsWithItsTopAtTheTop) {
    ScrollView* v = view(Size(100, 100));
    // Each side is raised separately to the view's: 100 x 100 becomes 200 x 300.
    EXPECT_TRUE(v->getInnerContainerSize().equals(Size(200, 300)));
    v->setInnerContainerSize(Size(200, 900));
    EXPECT_TRUE(v->getInnerContainerSize().equals(Size(200, 900)));
    EXPECT_EQ(at(v), Vec2(0, -600));
    v->setInnerContainerSize(Size(kNaN, 50));
    // One NaN side refuses the whole size. Had the height of 50 been taken, it would have been
    // raised to 300 and not stayed at 900.
    EXPECT_TRUE(v->getInnerContainerSize().equals(Size(200, 900)));

    // Children go into the container.
    Widget* child = Widget::create();
    child->setTag(7);
    v->addChild(child);
    EXPECT_EQ(child->getParent(), v->getInnerContainer());
    EXPECT_EQ(v->getChildByTag(7), child);
    EXPECT_EQ(v->getChildrenCount(), 1);
    v->removeAllChildren();
    // Removing all children empties the container but keeps the container itself.
    EXPECT_EQ(v->getInnerContainer()->getChildrenCount(), 0);
}

TEST_F(ScrollViewTest, JumpsLandOnTheTableDestinations) {
    struct Case {
        const char* name;
        ScrollView::Direction dir;
        std::function<void(ScrollView*)> jump;
        Vec2 expected;
    };
    using D = ScrollView::Direction;
    // The container can travel from x 0 to -400 and from y -600 to 0. Vertical 50 % is -600 + 0.5
    // * 600 = -300, and horizontal 25 % is -0.25 * 400 = -100. Two-axis jumps on a vertical view
    // and a NaN percent leave the start (0, -600), while -50 %, which would be y -900, is held at
    // -600.
    const std::vector<Case> cases = {
        {"bottom", D::VERTICAL, [](ScrollView* v) { v->jumpToBottom(); }, Vec2(0, 0)},
        {"top", D::BOTH, [](ScrollView* v) { v->jumpToTop(); }, Vec2(0, -600)},
        {"right", D::BOTH, [](ScrollView* v) { v->jumpToRight(); }, Vec2(-400, -600)},
        {"bottom right", D::BOTH, [](ScrollView* v) { v->jumpToBottomRight(); }, Vec2(-400, 0)},
        {"top left on vertical", D::VERTICAL, [](ScrollView* v) { v->jumpToBottomRight(); }, Vec2(0, -600)},
        {"percent vertical 0", D::VERTICAL, [](ScrollView* v) { v->jumpToPercentVertical(0); }, Vec2(0, -600)},
        {"percent vertical 100", D::VERTICAL, [](ScrollView* v) { v->jumpToPercentVertical(100); }, Vec2(0, 0)},
        {"percent vertical 50", D::VERTICAL, [](ScrollView* v) { v->jumpToPercentVertical(50); }, Vec2(0, -300)},
        {"percent horizontal 50", D::HORIZONTAL, [](ScrollView* v) { v->jumpToPercentHorizontal(50); },
         Vec2(-200, -600)},
        {"percent both", D::BOTH, [](ScrollView* v) { v->jumpToPercentBothDirection(Vec2(25, 50)); },
         Vec2(-100, -300)},
        {"percent both on vertical", D::VERTICAL,
         [](ScrollView* v) { v->jumpToPercentBothDirection(Vec2(25, 50)); }, Vec2(0, -600)},
        {"NaN percent", D::VERTICAL, [](ScrollView* v) { v->jumpToPercentVertical(kNaN); }, Vec2(0, -600)},
        {"below the content", D::VERTICAL, [](ScrollView* v) { v->jumpToPercentVertical(-50); }, Vec2(0, -600)},
    };
    for (const Case& c : cases) {
        ScrollView* v = view(Size(600, 900), c.dir);
        c.jump(v);
        EXPECT_EQ(at(v), c.expected) << c.name;
        // A jump is silent: it raises neither a scrolling nor an edge event.
        EXPECT_TRUE(events.empty()) << c.name;
        v->removeFromParent();
    }
}

TEST_F(ScrollViewTest, DragsStopAtTheEdgesOrAThirdPastThemWithBounce) {
    for (bool bounce : {false, true}) {
        ScrollView* v = view(Size(200, 900));
        v->setBounceEnabled(bounce);
        drag(v, Vec2(100, 150), Vec2(0, 1000), 0);  // content pulled up
        // The container starts at y -600, so 1000 points would bring its bottom to 400. It is held
        // at 0, or with bounce at 100, a third of the view's 300.
        EXPECT_FLOAT_EQ(v->getInnerContainer()->getBottomBoundary(), bounce ? 100 : 0);
        EXPECT_EQ(events.front(), static_cast<int>(Ev::SCROLLING));
        EXPECT_EQ(events[1], static_cast<int>(Ev::SCROLL_TO_BOTTOM));
        // The next view takes the same place, so this one leaves the scene before the next press.
        v->removeFromParent();

        v = view(Size(200, 900));
        v->setBounceEnabled(bounce);
        drag(v, Vec2(100, 150), Vec2(0, -150), 0);  // content pulled down past its top
        // The top starts at 300 and the drag would take it to 150; bounce holds it at 300 - 100 =
        // 200.
        EXPECT_FLOAT_EQ(v->getInnerContainer()->getTopBoundary(), bounce ? 200 : 300);
        // Without bounce the container has not left its place here, yet the edge event still comes
        // second.
        EXPECT_EQ(events[1], static_cast<int>(Ev::SCROLL_TO_TOP));
        v->removeFromParent();
    }
}

TEST_F(ScrollViewTest, BounceReturnsAtConstantSpeedIn0Point2Seconds) {
    ScrollView* v = view(Size(200, 900));
    v->setBounceEnabled(true);
    touch.began(Vec2(100, 150));
    touch.moved(Vec2(100, 0));  // the top edge stops 100 points below the view's top
    EXPECT_FLOAT_EQ(v->getInnerContainer()->getTopBoundary(), 200);
    events.clear();
    touch.ended(Vec2(100, 0));
    // Bouncing and auto scrolling are separate states; the release starts only the bounce, and
    // reports the edge once more before any step.
    EXPECT_TRUE(v->isBouncing());
    EXPECT_FALSE(v->isAutoScrolling());
    EXPECT_EQ(events, std::vector<int>{static_cast<int>(Ev::SCROLL_TO_TOP)});
    events.clear();
    v->update(0.1f);
    // 100 points in 0.2 s is 500 per second, so half the time covers 50 points: 200 + 50.
    EXPECT_NEAR(v->getInnerContainer()->getTopBoundary(), 250, 1e-3);
    EXPECT_EQ(events, std::vector<int>{static_cast<int>(Ev::SCROLLING)});
    v->update(0.1f);
    EXPECT_FLOAT_EQ(v->getInnerContainer()->getTopBoundary(), 300);
    EXPECT_EQ(events.back(), static_cast<int>(Ev::BOUNCE_TOP));
    EXPECT_FALSE(v->isBouncing());
}

TEST_F(ScrollViewTest, InertiaNeedsAPressLongerThanOneFrameAndIsCappedAt1000PointsPerSecond) {
    ScrollView* v = view(Size(200, 9000));
    // Starts in the middle of a long container, so that no edge cuts the inertia short.
    v->jumpToPercentVertical(50);
    drag(v, Vec2(100, 100), Vec2(0, 40), 0.01f);  // 0.01 s held
    EXPECT_FALSE(v->isAutoScrolling());

    // 100 points in 0.02 s would be 5000 points per second: capped at 1000.
    drag(v, Vec2(100, 100), Vec2(0, 100), 0.02f);
    ASSERT_TRUE(v->isAutoScrolling());
    // Taken after the release, so the distances below leave out the drag itself.
    const float before = at(v).y;
    v->update(0.1f);
    // Start speed 1000 less a deceleration of 1000: 100 - 5 = 95 points after 0.1 s.
    EXPECT_NEAR(at(v).y - before, (1000 - 1000 * 0.1f * 0.5f) * 0.1f, 1e-2);  // 95 points up
    v->update(0.8f);
    // Both updates together make 0.9 s: 900 - 405 = 495 points, whatever the step lengths.
    EXPECT_NEAR(at(v).y - before, 1000 * 0.9f - 500 * 0.81f, 1e-1);  // decelerating at 1000
    // The speed reaches 0 after 1000 / 1000 = 1 s, and this step passes it at 1.1 s.
    v->update(0.2f);
    EXPECT_FALSE(v->isAutoScrolling());
}

TEST_F(ScrollViewTest, TimedScrollsEndOnTheirDestination) {
    for (bool attenuated : {false, true}) {
        ScrollView* v = view(Size(200, 900));
        v->scrollToBottom(1.0f, attenuated);
        ASSERT_TRUE(v->isAutoScrolling());
        // The scroll needs about 20 steps; the limit of 100 keeps one that never ends from hanging
        // the test. If the attenuated speed falls evenly over 600 points in 1 s, it starts at
        // 1200, and the last 0.05 s is worth 1.5 points, which is within the 1.6 allowed.
        for (int i = 0; i < 100 && v->isAutoScrolling(); ++i) v->update(0.05f);
        EXPECT_FALSE(v->isAutoScrolling());
        // The attenuated scroll stops once its speed reaches 0, without the last step.
        EXPECT_NEAR(at(v).y, 0, attenuated ? 1.6 : 0.0) << attenuated;
        v->removeFromParent();
    }
    ScrollView* v = view(Size(200, 900));
    v->scrollToTopLeft(1.0f, false);  // two-axis only
    EXPECT_FALSE(v->isAutoScrolling());
}

TEST_F(ScrollViewTest, NonPositiveOrNaNTimesJumpAndNaNPercentsChangeNothing) {
    for (float time : {0.0f, -1.0f, kNaN}) {
        ScrollView* v = view(Size(200, 900));
        v->scrollToPercentVertical(100, time, false);
        // A frame is run because a speed worked out from a time of 0 would show in the position
        // only after a step.
        v->update(0.016f);
        EXPECT_FALSE(v->isAutoScrolling());
        EXPECT_TRUE(std::isfinite(at(v).y));
        // Times of 0 and -1 land on the destination at once, while a NaN time leaves the container
        // at the top.
        EXPECT_EQ(at(v).y, std::isnan(time) ? -600 : 0);
        v->scrollToPercentVertical(kNaN, 1.0f, true);
        EXPECT_FALSE(v->isAutoScrolling());
        v->removeFromParent();
    }
}

TEST_F(ScrollViewTest, DirectionNoneRaisesScrollingWhileStillAndTheScrollEnds) {
    ScrollView* v = view(Size(600, 900), ScrollView::Direction::NONE);
    drag(v, Vec2(100, 150), Vec2(30, 30), 0.05f);
    EXPECT_TRUE(events.empty());
    // 0.125 and 0.03125 are exact in binary, so the scroll takes exactly four steps. Each raises
    // SCROLLING although no axis may move.
    v->scrollToBottom(0.125f, false);
    for (int i = 0; i < 20 && v->isAutoScrolling(); ++i) v->update(0.03125f);
    EXPECT_FALSE(v->isAutoScrolling());
    EXPECT_EQ(events, std::vector<int>(4, static_cast<int>(Ev::SCROLLING)));
    EXPECT_EQ(at(v), Vec2(0, -600));
}

TEST_F(ScrollViewTest, UpdateRunsTheAutoScrollThenTheBounceInOneFrame) {
    ScrollView* v = view(Size(200, 900));
    v->setBounceEnabled(true);
    v->getInnerContainer()->setPosition(Vec2(0, -50));
    // 110 % is -600 + 1.1 * 600 = 60, which is 110 points away and due in a single update.
    v->scrollToPercentVertical(110, 0.1f, false);  // to y = 60, past the bottom
    v->update(0.1f);
    // The scroll arrives, ends and finds the bottom out of place; the bounce starts and steps.
    EXPECT_EQ(events, (std::vector<int>{4, 1, 4}));
    // The bounce has 60 points to return in 0.2 s and gets the same 0.1 s, so it is halfway at 30.
    // Run before the auto scroll, it would have left y at 60.
    EXPECT_NEAR(at(v).y, 30, 1e-3);
    events.clear();
    v->update(0.1f);
    EXPECT_EQ(events, (std::vector<int>{4, 6}));
    EXPECT_FLOAT_EQ(at(v).y, 0);
}

TEST_F(ScrollViewTest, ChildKeepsTheTouchUpTo5PointsThenTheViewTakesTheDrag) {
    ScrollView* v = view(Size(200, 900));
    // Puts the container at y -300, so the button at 450 in the container lies at 150 in the view,
    // under the press.
    v->jumpToPercentVertical(50);
    Widget* button = Widget::create();
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(100, 100));
    button->setPosition(Vec2(100, 450));  // the middle of the view after the jump
    button->setTouchEnabled(true);
    v->addChild(button);
    const float y0 = at(v).y;

    touch.began(Vec2(100, 150));
    EXPECT_TRUE(button->isHighlighted());
    // The limit itself still belongs to the child; only a longer way hands the touch over.
    touch.moved(Vec2(100, 155));  // exactly 5 points
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(at(v).y, y0);
    touch.moved(Vec2(100, 165));
    EXPECT_FALSE(button->isHighlighted());
    // The finger is 15 points from the press, but the view moves by the last step from 155 to 165
    // only; the first 5 points are not made up.
    EXPECT_NEAR(at(v).y, y0 + 10, 0.05);  // the touch's own last step
    touch.ended(Vec2(100, 165));
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ScrollViewTest, SchedulerFramesDriveTheUpdate) {
    ScrollView* v = view(Size(200, 900));
    v->scrollToBottom(0.1f, false);
    // No update() by hand here: the frames must reach the view through the running scene, and
    // together outlast the 0.1 s.
    for (int i = 0; i < 20; ++i) DirectorHarness::frame();
    EXPECT_FALSE(v->isAutoScrolling());
    EXPECT_FLOAT_EQ(at(v).y, 0);
}

TEST_F(ScrollViewTest, CloneCopiesDirectionSizeFlagsAndChildren) {
    ScrollView* v = view(Size(600, 900), ScrollView::Direction::BOTH);
    v->setBounceEnabled(true);
    // Inertia is on by default, as the inertia test relies on, so only a switched-off flag proves
    // that it is copied.
    v->setInertiaScrollEnabled(false);
    v->addChild(Widget::create());
    auto* copy = dynamic_cast<ScrollView*>(v->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDirection(), ScrollView::Direction::BOTH);
    EXPECT_TRUE(copy->getInnerContainerSize().equals(Size(600, 900)));
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_FALSE(copy->isInertiaScrollEnabled());
    // Counts the widget alone; the inner container is not reported as a child.
    EXPECT_EQ(copy->getChildrenCount(), 1);
    EXPECT_EQ(copy->getDescription(), "ScrollView");
}

}  // namespace
}  // namespace stage::test
