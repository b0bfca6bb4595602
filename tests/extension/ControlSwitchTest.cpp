/*
 * Checks the switch control and the sprite that draws it, from the layout of the parts to touches
 * and drawn pixels. The fixture puts a switch on the scene and points its value-change event at
 * one recorder, so a test drives the switch and then reads the shared log. One slider position
 * moves the on part, the off part and the thumb together. A released touch slides the switch to
 * its end over time, so time has to pass before the resting position is read.
 */
#include "stage/extension/ControlSwitch.h"
#include "stage/extension/ControlSwitchSprite.h"
#include "stage/scene/ClippingNode.h"
#include "stage/text/Label.h"
#include "ControlTestSupport.h"
#include "ui/WidgetDrawingTest.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

using extension::ControlSwitch;
using extension::ControlSwitchSprite;

// A 20 x 10 mask, on and off parts of 20 x 10 and a 10 x 10 thumb: the off position is
// 5 - 20 = -15. The switch is centred on (8, 8), so its x = 0 is the scene's x = -2.
class ControlSwitchTest : public WidgetDrawingTest {
protected:
    Sprite* part(int w, int h, Color4B color) { return Sprite::createWithTexture(solid(w, h, color)); }
    // Without labels the last two parts are null. Every switch made here reports to the same
    // recorder, so their events add up in one log.
    ControlSwitch* makeSwitch(bool labels = false) {
        ControlSwitch* s = ControlSwitch::create(
            part(20, 10, Color4B(255, 255, 255, 255)), part(20, 10, Color4B(0, 255, 0, 255)),
            part(20, 10, Color4B(255, 0, 0, 255)), part(10, 10, Color4B(0, 0, 255, 255)),
            labels ? Label::createWithSystemFont("On", "DejaVu Sans", 8) : nullptr,
            labels ? Label::createWithSystemFont("Off", "DejaVu Sans", 8) : nullptr);
        s->setPosition(Vec2(8, 8));
        scene->addChild(s);
        s->addTargetWithActionForControlEvents(&recorder, STAGE_CONTROL_SELECTOR(EventRecorder::onEvent),
                                               EventType::VALUE_CHANGED);
        return s;
    }
    // The scene's point for the switch's own x.
    static Vec2 at(float x) { return Vec2(x - 2, 8); }
    // The log must stay above the recorder: members are destroyed in reverse order, so the vector
    // outlives the recorder that points to it.
    std::vector<std::string> log;
    EventRecorder recorder{&log};
};

TEST_F(ControlSwitchTest, PartsSitByTheSliderPosition) {
    ControlSwitch* s = makeSwitch();
    ControlSwitchSprite* sprite = s->getSwitchSprite();
    EXPECT_TRUE(s->isOn());
    EXPECT_TRUE(s->getContentSize().equals(Size(20, 10)));
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(sprite->getPosition(), Vec2(10, 5));
    EXPECT_EQ(sprite->getOnPosition(), 0);
    EXPECT_EQ(sprite->getOffPosition(), -15);
    EXPECT_TRUE(sprite->isFlippedY());
    auto* clipper = dynamic_cast<ClippingNode*>(sprite->getChildren().at(0));
    ASSERT_NE(clipper, nullptr);
    EXPECT_FLOAT_EQ(clipper->getAlphaThreshold(), 0.1f);
    EXPECT_EQ(clipper->getChildrenCount(), 3);  // no labels
    ASSERT_NE(clipper->getStencil(), nullptr);
    EXPECT_EQ(clipper->getStencil()->getPosition(), Vec2(10, 5));

    // Each part's x is a fixed offset plus the slider position, which is first held within -15 to
    // 0. Asking for -7 puts the on part at 10 - 7 = 3, the off part at 30 - 7 = 23 and the thumb
    // at 20 - 7 = 13, on the seam between them.
    struct Case {
        float asked, kept;
    };
    for (const Case& c : {Case{-7, -7}, Case{5, 0}, Case{-30, -15}, Case{-15, -15}}) {
        sprite->setSliderXPosition(c.asked);
        EXPECT_EQ(sprite->getSliderXPosition(), c.kept) << c.asked;
        EXPECT_EQ(sprite->getOnSprite()->getPosition(), Vec2(10 + c.kept, 5));
        EXPECT_EQ(sprite->getOffSprite()->getPosition(), Vec2(30 + c.kept, 5));
        EXPECT_EQ(sprite->getThumbSprite()->getPosition(), Vec2(20 + c.kept, 5));
    }
}

TEST_F(ControlSwitchTest, LabelsSitBesideTheThumb) {
    ControlSwitch* s = makeSwitch(true);
    ControlSwitchSprite* sprite = s->getSwitchSprite();
    EXPECT_EQ(sprite->getChildren().at(0)->getChildrenCount(), 5);
    // Each label starts from the centre of its part, 10 or 30, and moves away from the thumb by a
    // sixth of the thumb's width.
    EXPECT_FLOAT_EQ(sprite->getOnLabel()->getPositionX(), 10 - 10.0f / 6);
    EXPECT_FLOAT_EQ(sprite->getOffLabel()->getPositionX(), 30 + 10.0f / 6);
}

TEST_F(ControlSwitchTest, ATapToggles) {
    ControlSwitch* s = makeSwitch();
    touch.began(at(15));
    EXPECT_EQ(s->getSwitchSprite()->getThumbSprite()->getColor(), Color3B::GRAY);
    touch.ended(at(15));
    EXPECT_FALSE(s->isOn());
    EXPECT_FALSE(s->hasMoved());
    EXPECT_EQ(s->getSwitchSprite()->getThumbSprite()->getColor(), Color3B::WHITE);
    // isOn changes at the release, but the slider is read only after its slide has had time to
    // finish.
    passTime(0.3f);
    EXPECT_EQ(s->getSwitchSprite()->getSliderXPosition(), -15);
    touch.began(at(5));
    touch.ended(at(5));
    EXPECT_TRUE(s->isOn());
    passTime(0.3f);
    EXPECT_EQ(s->getSwitchSprite()->getSliderXPosition(), 0);
    EXPECT_EQ(joined(log), "e:256 e:256");
}

TEST_F(ControlSwitchTest, ADragDecidesByTheHalfItEndsOn) {
    struct Case {
        const char* name;
        bool startOn;
        float from, to;
        bool endOn;
    };
    // The release point decides against the switch's middle, x = 10: letting go at 12 gives on and
    // at 8 gives off. An event is expected in every row, even where the switch ends in the state
    // it began with.
    const Case cases[] = {
        {"on, dragged left, ends left", true, 15, 3, false},
        {"on, dragged a little, ends right", true, 15, 12, true},
        {"off, dragged right, ends right", false, 5, 17, true},
        {"off, dragged, ends left", false, 5, 8, false},
    };
    for (const Case& c : cases) {
        ControlSwitch* s = makeSwitch();
        s->setOn(c.startOn);
        const float start = s->getSwitchSprite()->getSliderXPosition();
        log.clear();
        touch.began(at(c.from));
        touch.moved(at(c.to));
        EXPECT_TRUE(s->hasMoved()) << c.name;
        // The slider follows the change in the finger's x, not its position: in the first row it
        // moves from 0 by 3 - 15 = -12.
        const float expected = std::max(-15.0f, std::min(0.0f, start + (c.to - c.from)));
        EXPECT_FLOAT_EQ(s->getSwitchSprite()->getSliderXPosition(), expected) << c.name;
        touch.ended(at(c.to));
        EXPECT_EQ(s->isOn(), c.endOn) << c.name;
        EXPECT_EQ(joined(log), "e:256") << c.name;
        passTime(0.3f);
        EXPECT_EQ(s->getSwitchSprite()->getSliderXPosition(), c.endOn ? 0 : -15) << c.name;
        // The next switch goes to the same place, so this one has to leave or it could take the
        // touches.
        s->removeFromParent();
    }
}

TEST_F(ControlSwitchTest, DisablingDimsWithoutChangingTheState) {
    ControlSwitch* s = makeSwitch();
    s->setEnabled(false);
    EXPECT_FALSE(s->isEnabled());
    // Unlike a plain control, a disabled switch stays in the NORMAL state.
    EXPECT_EQ(s->getState(), extension::Control::State::NORMAL);
    EXPECT_EQ(s->getSwitchSprite()->getOpacity(), 128);
    touch.began(at(10));
    touch.ended(at(10));
    EXPECT_TRUE(s->isOn());
    s->setEnabled(true);
    EXPECT_EQ(s->getSwitchSprite()->getOpacity(), 255);
}

TEST_F(ControlSwitchTest, MissingPartsGiveNullOrAnEmptySprite) {
    // A null mask makes create return null, while the sprite class below accepts null for all its
    // parts and must get through layout, tweening and drawing without them.
    EXPECT_EQ(ControlSwitch::create(nullptr, part(2, 2, Color4B(0, 0, 0, 255)), part(2, 2, Color4B(0, 0, 0, 255)),
                                    part(2, 2, Color4B(0, 0, 0, 255))),
              nullptr);
    ControlSwitchSprite* empty = ControlSwitchSprite::create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(empty, nullptr);
    scene->addChild(empty);
    empty->setSliderXPosition(-3);
    empty->updateTweenAction(2, "sliderXPosition");
    empty->needsLayout();
    drawOn(scene);
    empty->removeFromParent();
}

TEST_F(ControlSwitchTest, TheOnPartShowsThroughTheMask) {
    // A mask whose left half only is opaque: the clipped parts show there alone.
    Sprite* mask = Sprite::createWithTexture(
        texture(16, 16, [](int x, int) { return x < 8 ? Color4B(0, 0, 0, 255) : Color4B(0, 0, 0, 0); }));
    ControlSwitch* s = ControlSwitch::create(mask, part(16, 16, Color4B(0, 255, 0, 255)),
                                             part(16, 16, Color4B(255, 0, 0, 255)), part(2, 16, Color4B(0, 0, 255, 255)));
    // The switch covers x 0 to 16, so x = 3 is under the opaque half of the mask and x = 12 under
    // the clear one. The 2-wide thumb is centred on x = 16 when on and x = 1 when off, so it stays
    // clear of pixel 3.
    s->setPosition(Vec2(8, 8));
    scene->addChild(s);
    drawOn(scene);
    EXPECT_TRUE(PixelNear(readPixel(3, 8), Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(12, 8), Pixel{0, 0, 0, 0}));
    s->setOn(false);
    drawOn(scene);
    EXPECT_TRUE(PixelNear(readPixel(3, 8), Pixel{255, 0, 0, 255}));
}

}  // namespace
}  // namespace stage::test
