/*
 * Exercises a ControlStepper by tapping and holding its two parts and by calling its setters, then
 * checks value, tints, labels and logged events. A press marks the touched part and starts a
 * repeat that runs on the Director's scheduler, and a release adds a step of its own. No real time
 * is waited for: `hold` feeds the scheduler small ticks between the touch calls, so a test has to
 * press first, then hold, then lift or cancel.
 */
#include "stage/extension/ControlStepper.h"
#include "stage/foundation/Scheduler.h"
#include "stage/text/Label.h"
#include "ControlTestSupport.h"
#include "ui/WidgetDrawingTest.h"

#include <gtest/gtest.h>

#include <limits>

namespace stage::test {
namespace {

using extension::ControlStepper;
using Part = ControlStepper::Part;

// Label colours: dim for a part that cannot step further because the value is at its bound, dark
// for one that can.
const Color3B kDim(147, 147, 147);
const Color3B kDark(55, 55, 55);
// The centres of the minus and the plus part in scene coordinates.
const Vec2 kMinus(3, 8);
const Vec2 kPlus(13, 8);

// Minus and plus parts of 10 x 10 side by side, the stepper centred on (8, 8): minus
// covers the scene's x -2..8, plus 8..18.
class ControlStepperTest : public WidgetDrawingTest {
protected:
    ControlStepper* stepper() {
        ControlStepper* s = ControlStepper::create(Sprite::createWithTexture(solid(10, 10, Color4B(255, 0, 0, 255))),
                                                   Sprite::createWithTexture(solid(10, 10, Color4B(0, 0, 255, 255))));
        s->setPosition(Vec2(8, 8));
        scene->addChild(s);
        s->addTargetWithActionForControlEvents(&recorder, STAGE_CONTROL_SELECTOR(EventRecorder::onEvent),
                                               EventType::VALUE_CHANGED);
        return s;
    }
    void tap(const Vec2& at) {
        touch.began(at);
        touch.ended(at);
    }
    // Scheduler ticks of 2 ms for `seconds`: a timer fires on the first tick at or past its
    // time and starts counting again from there, so fine ticks keep the auto-repeat close
    // to its nominal times.
    static void hold(float seconds) {
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        // 500 ticks make a second; adding 0.5 rounds to the nearest count, so a product that lands
        // just under a whole number loses no tick. `hold(0.4f)` gives 200 ticks.
        for (int i = 0; i < static_cast<int>(seconds * 500 + 0.5f); ++i) scheduler->update(0.002f);
    }
    std::vector<std::string> log;
    EventRecorder recorder{&log};
};

TEST_F(ControlStepperTest, PartsAndLabels) {
    ControlStepper* s = stepper();
    EXPECT_TRUE(s->getContentSize().equals(Size(20, 10)));
    EXPECT_EQ(s->getValue(), 0);
    EXPECT_EQ(s->getMinimumValue(), 0);
    EXPECT_EQ(s->getMaximumValue(), 100);
    EXPECT_EQ(s->getStepValue(), 1);
    EXPECT_TRUE(s->isContinuous());
    EXPECT_FALSE(s->isWraps());
    EXPECT_EQ(s->getMinusSprite()->getPosition(), Vec2(5, 5));
    // The plus part starts where the 10 wide minus part ends, so its centre is at 10 + 5. Each
    // label is a child of its own sprite, which is why both sit at (5, 5).
    EXPECT_EQ(s->getPlusSprite()->getPosition(), Vec2(15, 5));
    for (Label* label : {s->getMinusLabel(), s->getPlusLabel()}) {
        EXPECT_EQ(label->getSystemFontName(), "CourierNewPSMT");
        EXPECT_EQ(label->getSystemFontSize(), 40);
        EXPECT_EQ(label->getPosition(), Vec2(5, 5));
    }
    EXPECT_EQ(s->getMinusLabel()->getString(), "-");
    EXPECT_EQ(s->getPlusLabel()->getString(), "+");
    EXPECT_EQ(s->getMinusLabel()->getParent(), s->getMinusSprite());
    EXPECT_EQ(s->getMinusLabel()->getColor(), kDim);
    EXPECT_EQ(s->getPlusLabel()->getColor(), kDark);
    s->setValue(100);
    EXPECT_EQ(s->getMinusLabel()->getColor(), kDark);
    EXPECT_EQ(s->getPlusLabel()->getColor(), kDim);
    // With wrapping on, plus can step from 100 round to 0, so its label turns dark again.
    s->setWraps(true);
    EXPECT_EQ(s->getPlusLabel()->getColor(), kDark);
}

TEST_F(ControlStepperTest, TapsStepOnReleaseAndWrap) {
    ControlStepper* s = stepper();
    tap(kPlus);
    EXPECT_EQ(s->getValue(), 1);
    tap(kMinus);
    tap(kMinus);
    EXPECT_EQ(s->getValue(), 0);
    // The third tap asks for less than the minimum and leaves the value at 0, yet it sends an
    // event like the others.
    EXPECT_EQ(joined(log), "e:256 e:256 e:256");
    s->setWraps(true);
    // Wrapping jumps to the opposite bound: minus at 0 gives 100, and plus at 100 gives 0.
    tap(kMinus);
    EXPECT_EQ(s->getValue(), 100);
    tap(kPlus);
    EXPECT_EQ(s->getValue(), 0);
    // A press that leaves the stepper does not step.
    touch.began(kPlus);
    touch.moved(Vec2(40, 8));
    EXPECT_EQ(s->getTouchedPart(), Part::NONE);
    touch.ended(Vec2(40, 8));
    EXPECT_EQ(s->getValue(), 0);
}

TEST_F(ControlStepperTest, HoldingPlusRepeats) {
    ControlStepper* s = stepper();
    touch.began(kPlus);
    EXPECT_EQ(s->getTouchedPart(), Part::PLUS);
    EXPECT_EQ(s->getPlusSprite()->getColor(), Color3B::GRAY);
    EXPECT_EQ(s->getMinusSprite()->getColor(), Color3B::WHITE);
    // The first repeat is due at 0.45 s, so nothing has stepped yet; a short press therefore
    // counts only through its release.
    hold(0.4f);
    EXPECT_EQ(s->getValue(), 0);
    hold(1.9f);  // 2.3 s in all: steps at 0.45, 0.9, 1.35, 1.8 and 2.25 s
    EXPECT_EQ(s->getValue(), 5);
    touch.ended(kPlus);
    // Five repeats and the step made by the release give 6. The further second of ticks shows that
    // the release also stopped the timer.
    EXPECT_EQ(s->getValue(), 6);
    EXPECT_EQ(s->getPlusSprite()->getColor(), Color3B::WHITE);
    hold(1);
    EXPECT_EQ(s->getValue(), 6);
    EXPECT_EQ(log.size(), 6u);
}

TEST_F(ControlStepperTest, ACancelledHoldStopsRepeatingAndUntints) {
    ControlStepper* s = stepper();
    s->setValue(50);
    log.clear();
    touch.began(kMinus);
    // Long enough for one repeat at 0.45 s, which takes 50 to 49. Unlike a release, the cancel
    // that follows adds no step.
    hold(0.5f);
    EXPECT_EQ(s->getValue(), 49);
    touch.cancelled(kMinus);
    EXPECT_EQ(s->getMinusSprite()->getColor(), Color3B::WHITE);
    EXPECT_EQ(s->getTouchedPart(), Part::NONE);
    hold(2);
    EXPECT_EQ(s->getValue(), 49);
    EXPECT_EQ(joined(log), "e:256");
}

TEST_F(ControlStepperTest, AStepOfZeroOrLessMakesTheRepeatIdle) {
    for (double step : {0.0, -2.0}) {
        ControlStepper* s = stepper();
        // From the middle of the range a step in either direction would show, so an unchanged 50
        // cannot be the result of clamping.
        s->setValue(50);
        s->setStepValue(step);
        log.clear();
        touch.began(kPlus);
        // With a step of 1 this time would bring five repeats.
        hold(2.3f);
        EXPECT_EQ(s->getValue(), 50) << step;
        EXPECT_EQ(joined(log), "") << step;
        // Cancelled rather than ended, as a release would try a step of its own.
        touch.cancelled(kPlus);
        s->removeFromParent();
    }
}

TEST_F(ControlStepperTest, BadInput) {
    ControlStepper* s = stepper();
    s->setValue(7);
    log.clear();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Every setter refuses NaN, keeping the old setting and sending nothing; infinite values are
    // clamped to the bounds instead.
    s->setValue(nan);
    s->setValueWithSendingEvent(nan, true);
    s->setMinimumValue(nan);
    s->setMaximumValue(nan);
    s->setStepValue(nan);
    EXPECT_EQ(s->getValue(), 7);
    EXPECT_EQ(s->getMinimumValue(), 0);
    EXPECT_EQ(s->getMaximumValue(), 100);
    EXPECT_EQ(s->getStepValue(), 1);
    EXPECT_EQ(joined(log), "");
    s->setValue(inf);
    EXPECT_EQ(s->getValue(), 100);
    s->setValue(-inf);
    EXPECT_EQ(s->getValue(), 0);
    s->setValueWithSendingEvent(3, false);
    EXPECT_EQ(s->getValue(), 3);
    // The two events come from the infinite values; the change to 3 was made with sending switched
    // off.
    EXPECT_EQ(joined(log), "e:256 e:256");
    EXPECT_EQ(ControlStepper::create(nullptr, Sprite::createWithTexture(solid(2, 2, Color4B(0, 0, 0, 255)))),
              nullptr);
}

TEST_F(ControlStepperTest, ADestroyedStepperLeavesNoRepeatBehind) {
    ControlStepper* s = stepper();
    touch.began(kPlus);
    // Removed in mid-press, with the repeat running. The scene may have held the last reference,
    // so `s` is not used after this; neither the ticks nor the end of the touch may lead to an
    // event.
    s->removeFromParent();
    hold(1);
    touch.ended(kPlus);
    EXPECT_EQ(joined(log), "");
}

}  // namespace
}  // namespace stage::test
