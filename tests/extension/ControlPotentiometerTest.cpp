/*
 * Drives a ControlPotentiometer through its setters and through simulated touches, then reads back
 * its value, its sprites and the events it sent. The fixture builds the dial, puts it into the
 * scene and attaches a recorder, which appends an entry to the shared log for each VALUE_CHANGED
 * event. Setters called during preparation are logged as well, so a test that expects silence has
 * to clear the log first.
 */
#include "stage/extension/ControlPotentiometer.h"
#include "stage/scene/ProgressTimer.h"
#include "ControlTestSupport.h"
#include "ui/WidgetDrawingTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace stage::test {
namespace {

using extension::ControlPotentiometer;

// A 10 x 10 dial centred on (8, 8) of the scene (the potentiometer's origin).
class ControlPotentiometerTest : public WidgetDrawingTest {
protected:
    ControlPotentiometer* potentiometer() {
        auto* p = new ControlPotentiometer();
        p->initWithTrackSprite_ProgressTimer_ThumbSprite(
            Sprite::createWithTexture(solid(10, 10, Color4B(0, 0, 255, 255))),
            ProgressTimer::create(Sprite::createWithTexture(solid(10, 10, Color4B(255, 0, 0, 255)))),
            Sprite::createWithTexture(solid(2, 2, Color4B(0, 255, 0, 255))));
        // Balances the `new` above; from addChild on, the scene keeps the dial alive and the
        // returned pointer owns nothing.
        p->autorelease();
        p->setPosition(Vec2(8, 8));
        scene->addChild(p);
        p->addTargetWithActionForControlEvents(&recorder, STAGE_CONTROL_SELECTOR(EventRecorder::onEvent),
                                               EventType::VALUE_CHANGED);
        return p;
    }
    // Drags from one direction to another at radius 3 around the centre.
    void turn(Vec2 from, Vec2 to) {
        // The end repeats the position of the move, so the whole turn comes from the one step
        // between `from` and `to`.
        touch.began(Vec2(8, 8) + from);
        touch.moved(Vec2(8, 8) + to);
        touch.ended(Vec2(8, 8) + to);
    }
    std::vector<std::string> log;
    EventRecorder recorder{&log};
};

TEST_F(ControlPotentiometerTest, TheValueTurnsTheThumbAndFillsTheTimer) {
    ControlPotentiometer* p = potentiometer();
    EXPECT_TRUE(p->getContentSize().equals(Size(10, 10)));
    EXPECT_EQ(p->getThumbSprite()->getLocalZOrder(), 2);
    EXPECT_EQ(p->getProgressTimer()->getLocalZOrder(), 1);
    p->setValue(0.25f);
    EXPECT_FLOAT_EQ(p->getProgressTimer()->getPercentage(), 25);
    EXPECT_FLOAT_EQ(p->getThumbSprite()->getRotation(), 90);
    EXPECT_EQ(joined(log), "e:256");
}

// Either setter drops the current value: a new minimum sends it to the maximum, a new maximum to
// the minimum. A bound that crosses the other pushes it 1 further on. For q, minimum 2 passes
// maximum 0.5, so the maximum becomes 3 and the value follows it; then maximum -1 passes minimum
// 2, which becomes -2 along with the value.
TEST_F(ControlPotentiometerTest, BoundSettersJumpTheValue) {
    ControlPotentiometer* p = potentiometer();
    p->setValue(0.3f);
    p->setMinimumValue(0.5f);
    EXPECT_EQ(p->getValue(), 1);
    ControlPotentiometer* q = potentiometer();
    q->setValue(0.3f);
    q->setMaximumValue(0.5f);
    EXPECT_EQ(q->getValue(), 0);
    q->setMinimumValue(2);
    EXPECT_EQ(q->getMaximumValue(), 3);
    EXPECT_EQ(q->getValue(), 3);
    q->setMaximumValue(-1);
    EXPECT_EQ(q->getMinimumValue(), -2);
    EXPECT_EQ(q->getValue(), -2);
}

TEST_F(ControlPotentiometerTest, DraggingTurnsByTheSmallAngle) {
    const float small = static_cast<float>(std::atan2(1.0, 3.0) * 2 * 180 / M_PI / 360);  // 36.87 degrees
    struct Case {
        const char* name;
        Vec2 from, to;
        float change;
    };
    // A full circle is worth 1, and clockwise adds. Across six o'clock from the left, the
    // direction goes from about 198 to 162 degrees clockwise from the top, which is 36.87 degrees
    // backwards, or -0.102.
    const Case cases[] = {
        {"quarter turn clockwise", {0, 3}, {3, 0}, 0.25f},
        {"across twelve o'clock", {-1, 3}, {1, 3}, small},
        {"across six o'clock, the wrap", {-1, -3}, {1, -3}, -small},
        {"back across six o'clock", {1, -3}, {-1, -3}, small},
    };
    for (const Case& c : cases) {
        ControlPotentiometer* p = potentiometer();
        // Half way leaves room for a turn either way without meeting a bound.
        p->setValue(0.5f);
        turn(c.from, c.to);
        EXPECT_NEAR(p->getValue(), 0.5f + c.change, 1e-4) << c.name;
        EXPECT_FALSE(p->isSelected()) << c.name;
        // Without this the old dial would still lie in the same place during the next drag.
        p->removeFromParent();
    }
}

TEST_F(ControlPotentiometerTest, TouchesCountWithinTheDial) {
    ControlPotentiometer* p = potentiometer();
    // This is 4.9 from the centre, just inside the radius of 5; the later touch at x = 13 is
    // exactly 5 away and already misses.
    touch.began(Vec2(12.9f, 8));
    EXPECT_TRUE(p->isSelected());
    EXPECT_EQ(p->getThumbSprite()->getColor(), Color3B::GRAY);
    // A cancelled turn ends like a lifted one.
    touch.cancelled(Vec2(12.9f, 8));
    EXPECT_FALSE(p->isSelected());
    EXPECT_EQ(p->getThumbSprite()->getColor(), Color3B::WHITE);
    touch.began(Vec2(13, 8));
    EXPECT_FALSE(p->isSelected());
    touch.ended(Vec2(13, 8));
    p->setEnabled(false);
    EXPECT_EQ(p->getThumbSprite()->getOpacity(), 128);
    touch.began(Vec2(8, 9));
    EXPECT_FALSE(p->isSelected());
    touch.ended(Vec2(8, 9));
}

TEST_F(ControlPotentiometerTest, BadInput) {
    ControlPotentiometer* p = potentiometer();
    p->setValue(0.25f);
    log.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN is refused by the setters and so is an infinite bound, all without an event. An infinite
    // value, tried further down, is accepted and clamped to the maximum.
    p->setValue(nan);
    p->setMinimumValue(nan);
    p->setMaximumValue(inf);
    EXPECT_FLOAT_EQ(p->getValue(), 0.25f);
    EXPECT_EQ(p->getMaximumValue(), 1);
    EXPECT_EQ(joined(log), "");
    p->setValue(inf);
    EXPECT_EQ(p->getValue(), 1);
    EXPECT_EQ(ControlPotentiometer::create("no-track.png", "no-progress.png", "no-thumb.png"), nullptr);
    auto* bare = new ControlPotentiometer();
    EXPECT_FALSE(bare->initWithTrackSprite_ProgressTimer_ThumbSprite(nullptr, nullptr, nullptr));
    // The failed init leaves the reference from `new` with the caller, who has to give it back.
    bare->release();
}

}  // namespace
}  // namespace stage::test
