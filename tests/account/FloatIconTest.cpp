// The floating icon in its window, driven with synthetic touches on the virtual clock:
// start place and fade-in, half-hiding, dragging with the border clamps, docking, the menu
// and its hand-over to the platform, idle cost and rotation.
#include "AvatarScreens.h"
#include "ComPlatfrom/controller/FloatIcon.h"
#include "ComPlatfrom/controller/PersonalCenter.h"
#include "ComPlatfrom/kit/Button.h"
#include "ScratchPreferences.h"

namespace stage::account::test {
namespace {

// Enters the platform's float window afresh for each test, then drives the icon through
// WindowServer touches or direct calls and moves time on with MainLoop's advance. Checks read two
// sets of values: the window's own frame and alpha, which take their target at once, and
// presented(), which shows where a running animation has got to. The numbers assume a 667 x 375
// screen and a 54.5-point window, so the window's origin ranges over 0 to 612.5 across and 0 to
// 320.5 down.
class FloatIconTest : public AccountKitTest {
protected:
    void SetUp() override {
        AccountKitTest::SetUp();
        platform()->enterFloatWindow();
        window = platform()->mFloatWindow();
        // A fatal failure here or below keeps the test body from running, so tests use window and
        // icon without checking them.
        ASSERT_NE(nullptr, window);
        icon = std::dynamic_pointer_cast<FloatIcon>(window->rootViewController());
        ASSERT_NE(nullptr, icon);
    }
    void TearDown() override {
        icon.reset();
        window.reset();
        AccountKitTest::TearDown();
    }
    static VADedAdedivuz* platform() { return VADedAdedivuz::sharedVADedAdedivuz(); }
    // Fade-in done at 0.3 s.
    void appear() { MainLoop::main().advance(FloatIcon::kFadeIn); }
    Point iconOnScreen() const {
        // Converted through the button on each call, so the point follows the window after a drag,
        // dock or widening.
        return icon->mMenuButton()->convertPoint(Point(icon->mMenuButton()->bounds().midX(), 10), nullptr);
    }
    // A drag from the icon: 20 points to the right to begin, then by (dx, dy) from there.
    void drag(double dx, double dy, bool release = true) {
        // The first 20 points only start the drag and don't move the window: from the left edge,
        // dx = 150 puts its centre at 27.25 + 150, not 20 further.
        const Point start = iconOnScreen();
        auto& server = WindowServer::shared();
        server.touchBegan(7, start);
        server.touchMoved(7, Point(start.x + 20, start.y));
        server.touchMoved(7, Point(start.x + 20 + dx, start.y + dy));
        if (release) server.touchEnded(7, Point(start.x + 20 + dx, start.y + dy));
    }

    // As a member it is built before SetUp runs and destroyed after TearDown, so it covers the
    // whole life of the window.
    ScratchPreferences writable;
    std::shared_ptr<Window> window;
    std::shared_ptr<FloatIcon> icon;
};

TEST_F(FloatIconTest, StartsAtItsRatioFadesInAndHalfHides) {
    // The ratio is a float widened to double, which gives 26.7083341 where a double 1/12 would
    // give 26.7083333; the frame is compared with the former.
    const double y = (375 - 54.5) * static_cast<double>(1.0f / 12.0f);
    EXPECT_EQ(Rect(0, y, 54.5, 54.5), window->frame());
    EXPECT_NEAR(26.708334, y, 1e-6);
    EXPECT_EQ(0, window->alpha());
    EXPECT_TRUE(icon->mDockLeft());
    MainLoop::main().advance(0.15);
    EXPECT_GT(window->presented().alpha, 0);
    EXPECT_LT(window->presented().alpha, 1);
    MainLoop::main().advance(0.15);
    EXPECT_EQ(1, window->presented().alpha);
    // The half-hide countdown runs 3 s from the end of the fade-in, so 2.99 s is just short of it.
    MainLoop::main().advance(2.99);
    EXPECT_FALSE(icon->mHalfHide());
    MainLoop::main().advance(0.01);
    EXPECT_TRUE(icon->mHalfHide());
    // mHalfHide is already set when the slide starts; the presented alpha and centre need
    // kHalfHide more to arrive.
    MainLoop::main().advance(FloatIcon::kHalfHide);
    EXPECT_EQ(0.5, icon->mMenuButton()->presented().alpha);
    EXPECT_EQ(0, icon->mMenuButton()->presented().center.x);  // half out of the left edge
}

TEST_F(FloatIconTest, DragStopsAtTheEdgeAndForgetsTheOvershoot) {
    appear();
    const double startY = window->frame().minY();
    // Unclamped, this would put the window at 26.7 - 300, about -273; it stops at 0.
    drag(0, -300, false);
    EXPECT_EQ(0, window->frame().minY());
    EXPECT_EQ(0, window->frame().minX());
    // 20 points back moves the window 20 points at once.
    const Point start(27.5, startY + 10);
    // Were the overshoot remembered, the window would be at 26.7 - 280, still above the screen,
    // and would stay at 0.
    WindowServer::shared().touchMoved(7, Point(start.x + 20, start.y - 280));
    EXPECT_EQ(20, window->frame().minY());
    WindowServer::shared().touchMoved(7, Point(start.x + 2000, start.y - 280));
    EXPECT_EQ(667 - 54.5, window->frame().minX());
    WindowServer::shared().touchEnded(7, Point(start.x + 2000, start.y - 280));
    MainLoop::main().advance(FloatIcon::kDock);
    EXPECT_FALSE(icon->mDockLeft());
    EXPECT_EQ(667 - 54.5, window->presented().frame().minX());
    // The drag was no tap: the menu stays shut.
    MainLoop::main().advance(1);
    EXPECT_FALSE(icon->mClickFloatWindow());
}

TEST_F(FloatIconTest, ACancelledDragNeitherDocksNorArmsTheTimer) {
    appear();
    drag(200, 40, false);
    const Rect moved = window->frame();
    WindowServer::shared().touchCancelled(7, Point(0, 0));
    // Well past the 3 s after which a resting icon half-hides.
    MainLoop::main().advance(10);
    EXPECT_EQ(moved, window->presented().frame());
    EXPECT_FALSE(icon->mHalfHide());
}

TEST_F(FloatIconTest, ReleaseAtTheExactMiddleDocksLeft) {
    // The screen's middle is 333.5. A dx of 306.25 puts the window's centre exactly there (27.25 +
    // 306.25) and goes left; 306.35 gives 333.6 and goes right.
    const std::vector<std::tuple<double, bool, double>> cases = {
        {306.25, true, 0}, {306.35, false, 612.5}, {150, true, 0}, {500, false, 612.5}};
    for (const auto& [dx, left, x] : cases) {
        // Each case starts from a new window at the left edge, so the fixture's pointers must be
        // fetched again before the drag.
        VADedAdedivuz::sharedVADedAdedivuz()->enterFloatWindow();
        window = platform()->mFloatWindow();
        icon = std::dynamic_pointer_cast<FloatIcon>(window->rootViewController());
        appear();
        drag(dx, 0, false);
        EXPECT_EQ(27.25 + dx, window->center().x) << dx;
        const Point end(iconOnScreen());
        // The touch ends 20 points left of its last move, yet 306.35 must still dock right: the
        // window's centre decides, not the release point.
        WindowServer::shared().touchEnded(7, end);
        MainLoop::main().advance(FloatIcon::kDock);
        EXPECT_EQ(left, icon->mDockLeft()) << dx;
        EXPECT_EQ(x, window->presented().frame().minX()) << dx;
    }
}

TEST_F(FloatIconTest, MenuOnTheRightEdgeWidensLeftAndHandsOverWithRatioOne) {
    appear();
    drag(800, 0);
    MainLoop::main().advance(FloatIcon::kDock);
    const double y = window->frame().minY();
    WindowServer::shared().tap(iconOnScreen());
    EXPECT_TRUE(icon->mRunAction());
    // The right edge stays put while the width grows to 110: 667 - 110 = 557. The button moves to
    // the right end of the window to stay at the screen's edge.
    EXPECT_EQ(Rect(557, y, 110, 54.5), window->frame());
    EXPECT_EQ(Point(110 - 27.5, 27.25), icon->mMenuButton()->center());
    // A drag while the menu runs is ignored.
    drag(-300, 50);
    EXPECT_EQ(Rect(557, y, 110, 54.5), window->frame());
    MainLoop::main().advance(FloatIcon::kMenuSpring);
    EXPECT_TRUE(icon->mClickFloatWindow());
    EXPECT_FALSE(icon->mRunAction());
    EXPECT_EQ(Point(110 - 55 - 30, 27.5), icon->menuItem()->center());
    EXPECT_EQ(1, icon->menuItem()->alpha());

    icon->menuItem()->sendActions();
    // The ratio is that of the docked icon, 612.5 / 612.5, not of the widened window, whose 557 /
    // 612.5 would give about 0.91.
    EXPECT_EQ(1, platform()->mScaleRatio().x);
    EXPECT_NEAR(y / (375 - 54.5), platform()->mScaleRatio().y, 1e-12);
    MainLoop::main().advance(0.31);
    EXPECT_EQ(nullptr, platform()->mFloatWindow());
    ASSERT_NE(nullptr, platform()->mWindow());
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<PersonalCenter>(platform()->mWindow()->rootViewController()));
}

TEST_F(FloatIconTest, OpenMenuClosesAfterFiveSecondsAndHidesThreeLater) {
    appear();
    icon->clickMenu();
    EXPECT_EQ(Rect(0, window->frame().minY(), 110, 54.5), window->frame());
    MainLoop::main().advance(FloatIcon::kMenuSpring);
    EXPECT_EQ(Point(55 + 30, 27.5), icon->menuItem()->center());
    MainLoop::main().advance(4.99);
    EXPECT_TRUE(icon->mClickFloatWindow());
    // The menu starts closing 5 s after it finished opening, and the closing spring needs its own
    // time before the flag clears and the window narrows. The next 3 s countdown starts from
    // there.
    MainLoop::main().advance(0.01 + FloatIcon::kMenuSpring);
    EXPECT_FALSE(icon->mClickFloatWindow());
    EXPECT_EQ(54.5, window->frame().size.width);
    EXPECT_TRUE(icon->menuItem()->isHidden());
    MainLoop::main().advance(2.99);
    EXPECT_FALSE(icon->mHalfHide());
    MainLoop::main().advance(0.01);
    EXPECT_TRUE(icon->mHalfHide());

    // A tap on the half-hidden icon pops it out in 0.15 s, then opens the menu.
    icon->clickMenu();
    MainLoop::main().advance(FloatIcon::kHalfHide);
    EXPECT_FALSE(icon->mHalfHide());
    EXPECT_EQ(1, icon->mMenuButton()->alpha());
    MainLoop::main().advance(FloatIcon::kMenuSpring);
    EXPECT_TRUE(icon->mClickFloatWindow());
    // The item with no delegate only closes the menu.
    icon->setDelegate(nullptr);
    icon->clickMenuItem();
    // With no delegate nothing reaches the platform, so the float window is still there
    // afterwards.
    MainLoop::main().advance(FloatIcon::kMenuSpring);
    EXPECT_FALSE(icon->mClickFloatWindow());
    EXPECT_NE(nullptr, platform()->mFloatWindow());
}

TEST_F(FloatIconTest, ARestingOrHalfHiddenIconCostsNothingPerFrame) {
    appear();
    WindowServer& server = WindowServer::shared();
    // These are absolute times on the virtual clock. The 60 frames after 1.0 end before the
    // half-hide at about 3.3 s; by 5.0 its slide is over.
    for (double until : {1.0, 5.0}) {  // resting, then half hidden
        while (MainLoop::main().now() < until) {
            MainLoop::main().advance(1.0 / 60);
            server.layers(2);
        }
        const uint64_t renders = window->renderCount();
        const size_t pending = MainLoop::main().pendingCount();
        for (int frame = 0; frame < 60; ++frame) {
            MainLoop::main().advance(1.0 / 60);
            // Layers are asked for on every frame, so a needless redraw would show up in
            // renderCount.
            server.layers(2);
        }
        EXPECT_EQ(renders, window->renderCount()) << until;
        EXPECT_LE(MainLoop::main().pendingCount(), pending) << until;
    }
    EXPECT_TRUE(icon->mHalfHide());
    // Once half hidden, the icon leaves no timer or animation waiting.
    EXPECT_EQ(0u, MainLoop::main().pendingCount());
}

TEST_F(FloatIconTest, RotationKeepsTheRatioAndFadesBackIn) {
    appear();
    drag(800, 100);
    MainLoop::main().advance(FloatIcon::kDock);
    const Point ratio = icon->getWindowRatio();
    EXPECT_EQ(1, ratio.x);
    // The new size must be in place before the rotation call, as the new position is worked out
    // from it.
    Environment::shared().setScreenSize(Size(375, 667));
    icon->willRotateToInterfaceOrientation(1, 0.4);
    EXPECT_EQ(0, window->alpha());
    MainLoop::main().advance(0.4);
    EXPECT_EQ(375 - 54.5, window->frame().minX());
    // The height ratio carries over: 126.7 / 320.5 is about 0.395, which on the taller screen
    // gives about 242 of 612.5.
    EXPECT_NEAR(ratio.y * (667 - 54.5), window->frame().minY(), 1e-9);
    EXPECT_EQ(1, icon->mOrientation());
    // This fade takes 1 s, unlike the 0.3 s of the first appearance, so 0.5 s is midway.
    MainLoop::main().advance(0.5);
    EXPECT_GT(window->presented().alpha, 0);
    EXPECT_LT(window->presented().alpha, 1);
    MainLoop::main().advance(0.5);
    EXPECT_EQ(1, window->presented().alpha);
}

}  // namespace
}  // namespace stage::account::test
