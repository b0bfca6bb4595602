/*
 * Drives windows, controllers, buttons and gesture recognisers through the shared window server. A
 * touch is offered to windows from the highest down, then to a view inside the one that takes it,
 * and its id ties began, moved and ended together. The expected window lists name only the test's
 * own windows, so none may be left over from an earlier test.
 */
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/Controller.h"
#include "ComPlatfrom/kit/GestureRecognizer.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/Window.h"

#include "AccountKitFixture.h"

namespace stage::account::test {

using WindowServerTest = AccountKitTest;

namespace {
// Counts the callbacks, so a test can tell a repeated load or an early appearance from the single
// one it expects.
class CountingController : public Controller {
public:
    void viewDidLoad() override { ++loads; }
    void viewDidAppear() override { ++appears; }
    int loads = 0;
    int appears = 0;
};
}  // namespace

TEST_F(WindowServerTest, WindowsOrderByLevelThenShowing) {
    auto alert = Window::create(Rect(0, 0, 100, 100));
    alert->setWindowLevel(Window::kLevelAlert);
    auto first = Window::create(Rect(0, 0, 100, 100));
    auto second = Window::create(Rect(0, 0, 100, 100));
    alert->makeKeyAndVisible();
    first->makeKeyAndVisible();
    second->makeKeyAndVisible();
    // The list runs from bottom to top. The alert was shown first but comes last, because level
    // counts before showing order; the other two share a level and keep the order in which they
    // were shown.
    EXPECT_EQ(WindowServer::shared().windows(), (std::vector<std::shared_ptr<Window>>{first, second, alert}));
    EXPECT_TRUE(second->isKeyWindow());
    second->removeFromSuperview();
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(WindowServer::shared().windows(), (std::vector<std::shared_ptr<Window>>{first, alert}));
}

TEST_F(WindowServerTest, RootControllerLoadsOnceAndAppearsFromTheLoop) {
    auto controller = std::make_shared<CountingController>();
    auto window = Window::create(Rect(0, 0, 667, 375));
    // Setting the controller loads its view and puts it in the window at once, before the window
    // is shown.
    window->setRootViewController(controller);
    EXPECT_EQ(controller->loads, 1);
    EXPECT_EQ(controller->view()->superview(), window);
    window->makeKeyAndVisible();
    // The appearance is only queued here, so viewDidAppear does not run inside makeKeyAndVisible.
    EXPECT_EQ(controller->appears, 0);
    MainLoop::main().runPending();
    EXPECT_EQ(controller->appears, 1);
    controller->view();
    EXPECT_EQ(controller->loads, 1);
}

TEST_F(WindowServerTest, TouchesGoToTheHighestWindowThatTakesThem) {
    auto low = Window::create(Rect(0, 0, 667, 375));
    auto banner = Window::create(Rect(100, 0, 300, 100));
    // The banner covers exactly the button's rectangle from a higher level, so only this switch
    // lets a tap reach the button.
    banner->setUserInteractionEnabled(false);
    banner->setWindowLevel(Window::kLevelAlert);
    auto lowButton = Button::create(Rect(100, 0, 300, 100));
    int lowTaps = 0;
    lowButton->addTarget([&](Button&) { ++lowTaps; });
    low->addSubview(lowButton);
    low->makeKeyAndVisible();
    banner->makeKeyAndVisible();
    // The banner takes no touches: the button below it gets the tap.
    EXPECT_TRUE(WindowServer::shared().tap(Point(150, 50)));
    EXPECT_EQ(lowTaps, 1);

    auto icon = Window::create(Rect(600, 300, 50, 50));
    icon->setWindowLevel(Window::kLevelAlert + 1);
    icon->makeKeyAndVisible();
    // Inside a window that takes touches, the touch is consumed even where no view is.
    EXPECT_TRUE(WindowServer::shared().tap(Point(610, 310)));
    low->removeFromSuperview();
    // Only the banner is left at this point, as the icon starts at x = 600, so no window takes the
    // tap.
    EXPECT_FALSE(WindowServer::shared().tap(Point(150, 50)));
    // Id 99 never began, so there is no touch to move.
    EXPECT_FALSE(WindowServer::shared().touchMoved(99, Point(1, 1)));
}

TEST_F(WindowServerTest, ButtonFiresOnceOnTouchUpInsideThroughItsLabel) {
    auto window = Window::create(Rect(0, 0, 667, 375));
    auto button = Button::create(Rect(10, 10, 100, 40));
    // The label fills the whole button, so a touch at (20, 20) lies over both and must still count
    // for the button.
    auto label = Label::create(Rect(0, 0, 100, 40));
    label->setText("登录");
    button->addSubview(label);
    int taps = 0;
    button->addTarget([&](Button&) { ++taps; });
    window->addSubview(button);
    window->makeKeyAndVisible();
    WindowServer& server = WindowServer::shared();
    EXPECT_TRUE(server.touchBegan(1, Point(20, 20)));
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_TRUE(server.touchMoved(1, Point(30, 25)));
    // (30, 25) is inside the button, which spans 10 to 110 by 10 to 50, so the release fires the
    // action.
    EXPECT_TRUE(server.touchEnded(1, Point(30, 25)));
    EXPECT_EQ(taps, 1);
    // Released outside: no action.
    server.touchBegan(2, Point(20, 20));
    server.touchEnded(2, Point(300, 300));
    EXPECT_EQ(taps, 1);
    button->setEnabled(false);
    server.tap(Point(20, 20));
    EXPECT_EQ(taps, 1);
}

TEST_F(WindowServerTest, RecognisersSeeTouchesOfTheirViewAndSubviews) {
    auto window = Window::create(Rect(0, 0, 667, 375));
    auto area = View::create(Rect(0, 0, 300, 300));
    auto child = View::create(Rect(10, 10, 50, 50));
    area->addSubview(child);
    window->addSubview(area);
    window->makeKeyAndVisible();
    int taps = 0;
    std::vector<Point> pans;
    auto tap = TapGestureRecognizer::create([&](GestureRecognizer&) { ++taps; });
    auto pan = PanGestureRecognizer::create([&](GestureRecognizer& g) {
        pans.push_back(static_cast<PanGestureRecognizer&>(g).translationInView(area.get()));
    });
    area->addGestureRecognizer(tap);
    area->addGestureRecognizer(pan);
    WindowServer& server = WindowServer::shared();
    // The point lies in the child, while the recognisers sit on its parent. The pan stays silent
    // because nothing moved.
    server.tap(Point(20, 20));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(pans.empty());
    server.touchBegan(3, Point(100, 100));
    // Five points are too few to start a pan, so this move leaves no entry.
    server.touchMoved(3, Point(105, 100));
    // The first entry counts from where the touch began, (130 − 100, 110 − 100) = (30, 10), so the
    // five points above are not lost.
    server.touchMoved(3, Point(130, 110));
    // Zeroing the translation makes the next entry hold only the movement since: (140 − 130, 0) =
    // (10, 0).
    pan->setTranslation(Point(0, 0), area.get());
    server.touchMoved(3, Point(140, 110));
    server.touchEnded(3, Point(140, 110));
    EXPECT_EQ(taps, 1);
    // Two moves and the release each called the handler. The tap count stays at 1, since a drag is
    // not a tap.
    ASSERT_EQ(pans.size(), 3u);
    EXPECT_EQ(pans[0], Point(30, 10));
    EXPECT_EQ(pans[1], Point(10, 0));
    EXPECT_EQ(pan->state(), GestureRecognizer::State::Possible);

    // No handler is needed here, because the scale is read from the recogniser itself.
    auto pinch = PinchGestureRecognizer::create(nullptr);
    area->addGestureRecognizer(pinch);
    server.touchBegan(4, Point(100, 100));
    server.touchBegan(5, Point(200, 100));
    server.touchMoved(5, Point(300, 100));
    // The fingers go from 100 to 200 apart, so the scale is 200 / 100 = 2.
    EXPECT_DOUBLE_EQ(pinch->scale(), 2.0);
    server.touchEnded(4, Point(100, 100));
    server.touchEnded(5, Point(300, 100));
}

}  // namespace stage::account::test
