/*
 * Checks how a ControlSlider turns touch positions into values, keeps its bounds in order and lays
 * out its thumb and progress bar. The fixture makes the slider from plain coloured sprites, so
 * expected values follow from the scene's x: subtract 3 and divide by the width of 10. A recorder
 * attached to each fixture slider writes to a log, which tests clear when earlier calls have
 * already left entries. The last test builds incomplete sliders itself, without the recorder.
 */
#include "stage/extension/ControlSlider.h"
#include "ControlTestSupport.h"
#include "ui/WidgetDrawingTest.h"

#include <gtest/gtest.h>

#include <limits>

namespace stage::test {
namespace {

using extension::ControlSlider;

// A 10 x 4 blue background, a red progress bar and a 2 x 6 green thumb: the slider is
// 10 x 6 and centred on (8, 8), so its x = 0 is the scene's x = 3.
class ControlSliderTest : public WidgetDrawingTest {
protected:
    ControlSlider* slider() {
        ControlSlider* s = ControlSlider::create(Sprite::createWithTexture(solid(10, 4, Color4B(0, 0, 255, 255))),
                                                 Sprite::createWithTexture(solid(10, 4, Color4B(255, 0, 0, 255))),
                                                 Sprite::createWithTexture(solid(2, 6, Color4B(0, 255, 0, 255))));
        s->setPosition(Vec2(8, 8));
        scene->addChild(s);
        // 511 has the nine bits from 1 to 256 set, so the recorder listens for more than
        // VALUE_CHANGED. A log with nothing but 256 therefore also shows that none of the other
        // listed events was sent.
        s->addTargetWithActionForControlEvents(&recorder, STAGE_CONTROL_SELECTOR(EventRecorder::onEvent),
                                               static_cast<EventType>(511));
        return s;
    }
    std::vector<std::string> log;
    EventRecorder recorder{&log};
};

TEST_F(ControlSliderTest, ANewSliderAnswersATouchWithTheFractionOfItsWidth) {
    ControlSlider* s = slider();
    EXPECT_TRUE(s->getContentSize().equals(Size(10, 6)));
    EXPECT_EQ(s->getValue(), 0);
    EXPECT_EQ(s->getMinimumValue(), 0);
    EXPECT_EQ(s->getMaximumValue(), 1);
    // The fixture passes three sprites only; the slider supplies the selected thumb itself, as a
    // grey one.
    EXPECT_EQ(s->getSelectedThumbSprite()->getColor(), Color3B::GRAY);
    // Scene x = 8 is the slider's x = 5, half of its width of 10.
    touch.began(Vec2(8, 8));
    EXPECT_FLOAT_EQ(s->getValue(), 0.5f);
    EXPECT_TRUE(s->isSelected());
    EXPECT_FALSE(s->getThumbSprite()->isVisible());
    EXPECT_TRUE(s->getSelectedThumbSprite()->isVisible());
    EXPECT_FLOAT_EQ(s->getThumbSprite()->getPositionX(), 5);
    EXPECT_FLOAT_EQ(s->getProgressSprite()->getTextureRect().size.width, 5);
    touch.moved(Vec2(20, 8));  // beyond the right end
    EXPECT_FLOAT_EQ(s->getValue(), 1);
    touch.ended(Vec2(20, 8));
    EXPECT_FALSE(s->isSelected());
    EXPECT_TRUE(s->getThumbSprite()->isVisible());
    EXPECT_FALSE(s->getSelectedThumbSprite()->isVisible());
    // Press, move and release each send one event, the release even though the value is already 1.
    EXPECT_EQ(joined(log), "e:256 e:256 e:256");
}

TEST_F(ControlSliderTest, TheProgressBarShowsUpToTheThumb) {
    ControlSlider* s = slider();
    // The bar is cut at the slider's x = 5, so red covers the scene's x 3 to 8. The 2 wide thumb
    // is centred on 8 and hides the cut from 7 to 9, and blue background shows beyond it.
    s->setValue(0.5f);
    drawOn(scene);
    EXPECT_TRUE(PixelNear(readPixel(4, 8), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(8, 8), Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(11, 8), Pixel{0, 0, 255, 255}));
}

// A touch at the left end means 0 and is raised to 0.2; one at the right end means 1 and is
// lowered to 0.7. setValue ignores these limits and keeps only to the minimum and maximum.
TEST_F(ControlSliderTest, AllowedValuesBoundTouchesOnly) {
    ControlSlider* s = slider();
    s->setMinimumAllowedValue(0.2f);
    s->setMaximumAllowedValue(0.7f);
    touch.began(Vec2(3, 8));
    EXPECT_FLOAT_EQ(s->getValue(), 0.2f);
    touch.moved(Vec2(13, 8));
    EXPECT_FLOAT_EQ(s->getValue(), 0.7f);
    touch.ended(Vec2(13, 8));
    s->setValue(0);
    EXPECT_EQ(s->getValue(), 0);
    // Crossed limits: the lower one wins.
    s->setMaximumAllowedValue(0.1f);
    // The touch asks for 1; the upper limit would give 0.1, but the lower limit of 0.2 prevails.
    touch.began(Vec2(13, 8));
    EXPECT_FLOAT_EQ(s->getValue(), 0.2f);
    touch.ended(Vec2(13, 8));
}

TEST_F(ControlSliderTest, BoundSettersPushTheOtherBoundAway) {
    struct Case {
        const char* name;
        float minimum, maximum;  // applied in that order; NaN skips
        float value;
        float expectMin, expectMax, expectValue;
    };
    const float skip = std::numeric_limits<float>::quiet_NaN();
    // A crossed bound moves to 1 beyond the new one, and the value is clamped into the new range.
    // Minimum 5 passes the default maximum 1, so the maximum becomes 6 and 0.5 rises to 5. Maximum
    // -3 passes minimum 0, so the minimum becomes -4 and 0.5 falls to -3.
    const Case cases[] = {
        {"minimum above maximum", 5, skip, 0.5f, 5, 6, 5},
        {"maximum below minimum", skip, -3, 0.5f, -4, -3, -3},
        {"both widen", -2, 4, 0.5f, -2, 4, 0.5f},
    };
    for (const Case& c : cases) {
        ControlSlider* s = slider();
        s->setValue(c.value);
        // NaN is not equal to itself, so this comparison is false exactly for the skipped bounds.
        if (c.minimum == c.minimum) s->setMinimumValue(c.minimum);
        if (c.maximum == c.maximum) s->setMaximumValue(c.maximum);
        EXPECT_EQ(s->getMinimumValue(), c.expectMin) << c.name;
        EXPECT_EQ(s->getMaximumValue(), c.expectMax) << c.name;
        EXPECT_FLOAT_EQ(s->getValue(), c.expectValue) << c.name;
    }
    ControlSlider* s = slider();
    s->setMinimumValue(5);
    // The lower allowed value follows the new minimum, while the upper one stays at 1, below it.
    EXPECT_EQ(s->getMinimumAllowedValue(), 5);
    EXPECT_EQ(s->getMaximumAllowedValue(), 1);  // left alone
}

TEST_F(ControlSliderTest, NotANumberIsRefusedAndInfinitiesClamp) {
    ControlSlider* s = slider();
    s->setValue(0.25f);
    log.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Bounds must be finite, so these calls change nothing and send nothing. The infinite values
    // set further down are clamped to the nearer bound, with an event each.
    s->setValue(nan);
    s->setMinimumValue(nan);
    s->setMaximumValue(inf);
    s->setMinimumValue(-inf);
    s->setMinimumAllowedValue(nan);
    EXPECT_FLOAT_EQ(s->getValue(), 0.25f);
    EXPECT_EQ(s->getMinimumValue(), 0);
    EXPECT_EQ(s->getMaximumValue(), 1);
    EXPECT_EQ(s->getMinimumAllowedValue(), 0);
    EXPECT_EQ(joined(log), "");
    s->setValue(inf);
    EXPECT_EQ(s->getValue(), 1);
    s->setValue(-inf);
    EXPECT_EQ(s->getValue(), 0);
    EXPECT_EQ(joined(log), "e:256 e:256");
}

TEST_F(ControlSliderTest, TheHitTestIsWidenedByTheThumb) {
    ControlSlider* s = slider();
    struct Case {
        float x;
        bool claimed;
    };
    // The slider covers the scene's x 3 to 13, and half the thumb's width, 1, is added at each
    // end. Both outer edges, 2 and 14, still count. A claimed touch is recognised by the events it
    // leaves in the log.
    for (const Case& c : {Case{2, true}, Case{1.5f, false}, Case{14, true}, Case{14.5f, false}}) {
        log.clear();
        touch.began(Vec2(c.x, 8));
        touch.ended(Vec2(c.x, 8));
        EXPECT_EQ(!log.empty(), c.claimed) << c.x;
    }
    s->setEnabled(false);
    EXPECT_EQ(s->getThumbSprite()->getOpacity(), 128);
    log.clear();
    touch.began(Vec2(8, 8));
    EXPECT_EQ(joined(log), "");
}

TEST_F(ControlSliderTest, ACancelledDragEndsLikeALiftedOne) {
    ControlSlider* s = slider();
    touch.began(Vec2(8, 8));
    touch.cancelled(Vec2(8, 8));
    EXPECT_FALSE(s->isSelected());
    EXPECT_TRUE(s->getThumbSprite()->isVisible());
    EXPECT_FALSE(s->getSelectedThumbSprite()->isVisible());
    // Cancelling does not bring back the value from before the press.
    EXPECT_FLOAT_EQ(s->getValue(), 0.5f);
}

TEST_F(ControlSliderTest, ASliderWithoutItsSpritesShowsAndDoesNothing) {
    // No sprites at all, a missing progress bar and selected thumb, and image names that do not
    // exist: create still returns a slider in each case. The vector holds plain pointers; the
    // scene keeps the sliders alive until the last loop removes them.
    std::vector<ControlSlider*> sliders = {
        ControlSlider::create(nullptr, nullptr, nullptr),
        ControlSlider::create(Sprite::createWithTexture(solid(4, 4, Color4B(0, 0, 255, 255))), nullptr,
                              Sprite::createWithTexture(solid(2, 2, Color4B(0, 0, 255, 255))), nullptr),
        ControlSlider::create("no-such-background.png", "no-such-progress.png", "no-such-thumb.png"),
    };
    for (ControlSlider* s : sliders) {
        ASSERT_NE(s, nullptr);
        s->setContentSize(Size(16, 16));
        scene->addChild(s);
    }
    drawOn(scene);
    touch.began(Vec2(8, 8));
    touch.moved(Vec2(9, 8));
    touch.ended(Vec2(9, 8));
    for (ControlSlider* s : sliders) {
        s->setValue(0.5f);
        // Minimum 2 followed by maximum 1 makes the bounds cross, so their handling is also tried
        // with parts absent.
        s->setMinimumValue(2);
        s->setMaximumValue(1);
        s->setEnabled(false);
        // Parts given later are taken without a crash.
        s->setThumbSprite(Sprite::createWithTexture(solid(2, 2, Color4B(0, 255, 0, 255))));
        s->setSelectedThumbSprite(Sprite::createWithTexture(solid(2, 2, Color4B(0, 255, 0, 255))));
        s->setProgressSprite(Sprite::createWithTexture(solid(2, 2, Color4B(0, 255, 0, 255))));
        s->setBackgroundSprite(Sprite::createWithTexture(solid(2, 2, Color4B(0, 255, 0, 255))));
        s->needsLayout();
    }
    // The second draw includes the sprites that were handed over after creation.
    drawOn(scene);
    for (ControlSlider* s : sliders) s->removeFromParent();
}

}  // namespace
}  // namespace stage::test
