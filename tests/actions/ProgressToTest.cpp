#include "ActionTestSupport.h"

#include "stage/actions/ProgressTo.h"
#include "stage/actions/Repeat.h"
#include "stage/scene/ProgressTimer.h"

#include <cmath>
#include <limits>

namespace stage::test {
namespace {

class ProgressActionsTest : public ActionsTest {
protected:
    // A timer without a sprite: it keeps its percentage and draws nothing.
    ProgressTimer* timer(float percentage) {
        ProgressTimer* t = ProgressTimer::create(nullptr);
        t->setPercentage(percentage);
        nodes.pushBack(t);
        return t;
    }
};

float percentageAt(FiniteTimeAction* action, ProgressTimer* target, float t) {
    action->startWithTarget(target);
    action->update(t);
    return target->getPercentage();
}

TEST_F(ProgressActionsTest, MoveTheTimersPercentage) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float start;  // the timer before the action
        float from;   // NaN: a ProgressTo
        float to;
        float t;
        float expected;
    };
    const Case cases[] = {
        {"to from the timer's value", 40, nan, 90, 0.5f, 65},
        {"to at its end", 40, nan, 90, 1, 90},
        {"to from 100 down", 100, nan, 0, 0.25f, 75},
        {"to 100 at 100 stays", 100, nan, 100, 0.5f, 100},
        {"from-to ignores the timer", 70, 20, 80, 0, 20},
        {"from-to midway", 70, 20, 80, 0.5f, 50},
        {"from-to past 100 is clamped by the timer", 0, 0, 150, 2.0f / 3.0f, 100},
        {"from-to below 100 before that", 0, 0, 150, 0.5f, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FiniteTimeAction* action = std::isnan(c.from) ? static_cast<FiniteTimeAction*>(ProgressTo::create(2, c.to))
                                                      : ProgressFromTo::create(2, c.from, c.to);
        ASSERT_NE(action, nullptr);
        EXPECT_FLOAT_EQ(percentageAt(action, timer(c.start), c.t), c.expected);
    }
}

TEST_F(ProgressActionsTest, ReversesAndClones) {
    EXPECT_EQ(ProgressTo::create(1, 50)->reverse(), nullptr);

    ProgressFromTo* back = ProgressFromTo::create(3, 20, 80)->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->getDuration(), 3);
    ProgressTimer* shown = timer(0);
    EXPECT_FLOAT_EQ(percentageAt(back, shown, 0), 80);
    EXPECT_FLOAT_EQ(percentageAt(back, shown, 1), 20);

    ProgressTo* copy = ProgressTo::create(3, 60)->clone();
    EXPECT_FLOAT_EQ(copy->getDuration(), 3);
    EXPECT_FLOAT_EQ(percentageAt(copy, timer(10), 1), 60);
}

// Each start of a ProgressTo reads the timer anew: a repeat starts from where the last
// run left it.
TEST_F(ProgressActionsTest, ProgressToTakesItsStartAtEveryStart) {
    ProgressTimer* shown = timer(0);
    manager->addAction(Repeat::create(ProgressTo::create(1, 100), 2), shown, false);
    tick(0);
    tick(0.5f);
    EXPECT_FLOAT_EQ(shown->getPercentage(), 50);
    tick(0.5f);
    tick(0.5f);  // second run: from 100 to 100
    EXPECT_FLOAT_EQ(shown->getPercentage(), 100);
}

TEST_F(ProgressActionsTest, BadValuesAreRefusedOrHarmless) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ProgressTo::create(1, nan), nullptr);
    EXPECT_EQ(ProgressTo::create(1, inf), nullptr);
    EXPECT_EQ(ProgressFromTo::create(1, nan, 50), nullptr);
    EXPECT_EQ(ProgressFromTo::create(1, 50, -inf), nullptr);

    // Ends so far apart that their difference overflows: no NaN reaches the timer.
    ProgressTimer* shown = timer(30);
    percentageAt(ProgressFromTo::create(1, -3e38f, 3e38f), shown, 0);
    EXPECT_FLOAT_EQ(shown->getPercentage(), 30);
    percentageAt(ProgressFromTo::create(1, -3e38f, 3e38f), shown, 1);
    EXPECT_FLOAT_EQ(shown->getPercentage(), 100);

    // A duration of 0 ends in the second step; one below 0 ends in the first, at its start
    // value; one that is not a number would never end.
    EXPECT_EQ(ProgressTo::create(nan, 70), nullptr);
    EXPECT_EQ(ProgressFromTo::create(nan, 0, 70), nullptr);
    ProgressTimer* instant = timer(0);
    manager->addAction(ProgressTo::create(0, 70), instant, false);
    tick(0);
    tick(0.01f);
    EXPECT_FLOAT_EQ(instant->getPercentage(), 70);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(instant), 0);
    ProgressTimer* negative = timer(10);
    manager->addAction(ProgressTo::create(-5, 70), negative, false);
    tick(0);
    EXPECT_FLOAT_EQ(negative->getPercentage(), 10);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(negative), 0);

    // A target that is not a timer is left alone.
    Node* plain = node();
    ProgressTo* onPlain = ProgressTo::create(1, 100);
    onPlain->startWithTarget(plain);
    onPlain->update(0.5f);
    EXPECT_EQ(plain->getPosition(), Vec2::ZERO);
}

}  // namespace
}  // namespace stage::test
