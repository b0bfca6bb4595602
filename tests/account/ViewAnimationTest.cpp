/*
 * Checks view animation against a clock that the tests move by hand. Changes made inside an
 * animate call are stored on the view at once, while presented() reports the values in between as
 * MainLoop advances. Completions come from the loop too, so a test has to advance it or run its
 * pending work before it looks at them. The last two tests leave the clock alone and check
 * geometry and tree lookups instead.
 */
#include "ComPlatfrom/kit/View.h"

#include "AccountKitFixture.h"

namespace stage::account::test {

using ViewAnimationTest = AccountKitTest;

TEST_F(ViewAnimationTest, ModelIsFinalAtOncePresentedMovesAndCompletionRunsOnceAtTheEnd) {
    // The centre is (50, 25), half of 100 × 50, and that is still the presented centre until the
    // clock moves.
    std::shared_ptr<View> view = View::create(Rect(0, 0, 100, 50));
    std::vector<std::pair<bool, double>> completions;
    View::animate(
        1.0, 0, AnimationCurve::Linear,
        [&] {
            view->setCenter(Point(250, 25));
            view->setAlpha(0);
        },
        [&](bool finished) { completions.push_back({finished, MainLoop::main().now()}); });
    EXPECT_EQ(view->center(), Point(250, 25));
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->presented().center, Point(50, 25));
    // A quarter of the linear second: x = 50 + 0.25 × 200 = 100 and alpha = 1 − 0.25 = 0.75.
    MainLoop::main().advance(0.25);
    EXPECT_DOUBLE_EQ(view->presented().center.x, 100);
    EXPECT_DOUBLE_EQ(view->presented().alpha, 0.75);
    EXPECT_TRUE(completions.empty());
    // This step goes on to 1.25, yet the completion must read 1.0 from now(): it runs at the time
    // it was due, not at the end of the step.
    MainLoop::main().advance(1.0);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0], std::make_pair(true, 1.0));
    EXPECT_EQ(view->presented().center, Point(250, 25));
    EXPECT_FALSE(view->hasAnimations());
    MainLoop::main().advance(5);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(ViewAnimationTest, CurvesKeepTheirEnds) {
    for (int curve = 0; curve < 3; ++curve) {
        std::shared_ptr<View> view = View::create(Rect(0, 0, 10, 10));
        const auto changes = [&] { view->setAlpha(0); };
        if (curve == 2)
            View::animateSpring(0.5, 0.1, 0.6, 0.5, changes);
        else
            View::animate(0.5, 0.1, curve == 0 ? AnimationCurve::EaseInOut : AnimationCurve::Linear, changes);
        // Still inside the 0.1 delay, so the old alpha is presented although the model already
        // holds 0.
        MainLoop::main().advance(0.05);
        EXPECT_DOUBLE_EQ(view->presented().alpha, 1.0) << "during the delay, curve " << curve;
        // At 0.35 the run is halfway, 0.25 of its 0.5 after the delay. The lower bound sits just
        // below 0 to leave the spring a hair of overshoot.
        MainLoop::main().advance(0.3);
        const double middle = view->presented().alpha;
        EXPECT_GT(middle, -0.001);
        EXPECT_LT(middle, 1.0);
        // This reaches 0.6, delay plus duration, where each curve has to land on the end value.
        MainLoop::main().advance(0.25);
        EXPECT_DOUBLE_EQ(view->presented().alpha, 0.0) << "settled, curve " << curve;
    }
}

TEST_F(ViewAnimationTest, EaseInOutStartsAndEndsSlowly) {
    std::shared_ptr<View> view = View::create(Rect(0, 0, 10, 10));
    View::animate(1.0, [&] { view->setCenter(Point(105, 5)); });
    MainLoop::main().advance(0.1);
    // The centre travels from x = 5 to 105, so taking off 5 gives the distance out of 100. A
    // linear run would have covered 10 by now; easing in must cover less.
    const double early = view->presented().center.x - 5;
    MainLoop::main().advance(0.4);
    EXPECT_NEAR(view->presented().center.x - 5, 50, 0.5);
    EXPECT_LT(early, 10);
}

TEST_F(ViewAnimationTest, RemovedAnimationsCompleteOnceWithFalseAndDropTheirCaptures) {
    std::shared_ptr<View> parent = View::create(Rect(0, 0, 300, 300));
    std::shared_ptr<View> popup = View::create(Rect(0, 0, 50, 50));
    parent->addSubview(popup);
    std::vector<bool> completions;
    std::weak_ptr<View> weak = popup;
    // The completion owns a copy of popup, so the view can only die once the animation has dropped
    // its callbacks. The weak pointer checks that.
    View::animate(
        0.3, [&] { popup->setAlpha(0); },
        [popup, &completions](bool finished) { completions.push_back(finished); });
    popup->removeFromSuperview();
    popup.reset();
    // The clock has not moved: removal alone ends the animation, and the result is delivered with
    // the pending work.
    MainLoop::main().runPending();
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_TRUE(weak.expired());
    MainLoop::main().advance(1);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(ViewAnimationTest, NothingAnimatedStillCompletes) {
    bool finished = false;
    View::animate(0.3, [] {}, [&](bool f) { finished = f; });
    // With no change to animate there is nothing to wait for, so the completion arrives without
    // the 0.3 seconds passing, and with true.
    MainLoop::main().runPending();
    EXPECT_TRUE(finished);
}

TEST_F(ViewAnimationTest, FrameFollowsTheTransformAroundTheCentre) {
    std::shared_ptr<View> view = View::create(Rect(10, 20, 100, 40));
    EXPECT_EQ(view->frame(), Rect(10, 20, 100, 40));
    // The centre (60, 40) stays put while the size doubles, so the origin becomes (60 − 100, 40 −
    // 40) = (−40, 0). The bounds are in the view's own coordinates and do not change.
    view->setTransform(Transform::scale(2, 2));
    EXPECT_EQ(view->frame(), Rect(-40, 0, 200, 80));
    EXPECT_EQ(view->bounds(), Rect(0, 0, 100, 40));
    view->setTransform(Transform::identity());
    view->setFrame(Rect(0, 0, 30, 30));
    EXPECT_EQ(view->center(), Point(15, 15));
}

TEST_F(ViewAnimationTest, TagsAndConversions) {
    std::shared_ptr<View> root = View::create(Rect(0, 0, 400, 300));
    std::shared_ptr<View> panel = View::create(Rect(50, 40, 200, 100));
    std::shared_ptr<View> inner = View::create(Rect(10, 10, 20, 20));
    root->addSubview(panel);
    panel->addSubview(inner);
    root->setTag(7);
    inner->setTag(7);
    panel->setTag(9);
    EXPECT_EQ(root->viewWithTag(7), root);  // self first
    // The search goes down from the panel, so root, which has the same tag but lies above, is not
    // found.
    EXPECT_EQ(panel->viewWithTag(7), inner);
    EXPECT_EQ(root->viewWithTag(42), nullptr);
    // Adds the origins on the way up: (10, 10) + (50, 40) = (60, 50).
    EXPECT_EQ(inner->convertPoint(Point(0, 0), root.get()), Point(60, 50));
    EXPECT_EQ(root->convertPoint(Point(60, 50), inner.get()), Point(0, 0));
    // Scaled about the panel's centre (150, 90): (10, 10) lies (-90, -40) from it.
    panel->setTransform(Transform::scale(2, 2));
    // Doubling that offset gives (−180, −80), and (150 − 180, 90 − 80) = (−30, 10).
    EXPECT_EQ(inner->convertPoint(Point(0, 0), nullptr), Point(-30, 10));
    EXPECT_EQ(inner->convertRect(Rect(0, 0, 20, 20), root.get()), Rect(-30, 10, 40, 40));
}

}  // namespace stage::account::test
