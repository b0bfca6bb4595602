/*
 * Checks how a Slider turns a percent into a ball position and a progress width, and a touch on
 * the ball back into a percent. The fixture registers small named images whose sizes make the
 * expected numbers easy to derive. Tests that measure the ball or the progress draw the slider
 * first, then read its renderers. The last test compares pixels instead, to show that bar,
 * progress and ball really cover each other in that order.
 */
#include "stage/extension/Scale9Sprite.h"
#include "stage/foundation/ObjectFactory.h"
#include "stage/scene/Sprite.h"
#include "stage/ui/Slider.h"
#include "LeafWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace stage::test {
namespace {

using ui::Slider;
using ui::Widget;
using Res = Widget::TextureResType;

class SliderTest : public LeafWidgetTest {
protected:
    // The frames are registered by name after the base setup, and loaded() then finds them through
    // the PLIST resource type.
    void SetUp() override {
        LeafWidgetTest::SetUp();
        frame("sl-bar", 200, 10);
        // Half as wide as the bar, so that stretching (scale 2) and cropping (texture width) can
        // be told apart.
        frame("sl-progress", 100, 10);
        frame("sl-ball", 10, 10);
    }

    static Slider* loaded() {
        Slider* slider = Slider::create();
        slider->loadBarTexture("sl-bar", Res::PLIST);
        slider->loadProgressBarTexture("sl-progress", Res::PLIST);
        // All three ball states share one image; only the visibility of their renderers tells
        // which state shows.
        slider->loadSlidBallTextures("sl-ball", "sl-ball", "sl-ball", Res::PLIST);
        return slider;
    }

    // An unchecked cast, valid only while nine-slice is off; with it on, the renderer is a
    // Scale9Sprite.
    static Sprite* progressSprite(Slider* slider) { return static_cast<Sprite*>(slider->getProgressBarRenderer()); }
};

TEST_F(SliderTest, DefaultsAndTheFactory) {
    Slider* slider = Slider::create();
    EXPECT_EQ(slider->getPercent(), 0);
    EXPECT_TRUE(slider->isTouchEnabled());
    EXPECT_FALSE(slider->isScale9Enabled());
    EXPECT_EQ(slider->getDescription(), "Slider");
    // Anchored at the middle of its left edge, so the progress grows to the right from a fixed
    // start.
    EXPECT_EQ(slider->getProgressBarRenderer()->getAnchorPoint(), Vec2(0, 0.5f));
    EXPECT_FALSE(slider->getBallPressedRenderer()->isVisible());
    EXPECT_FALSE(slider->getBallDisabledRenderer()->isVisible());
    // The factory creates by class name and returns a base type; the cast proves that the name
    // yields a Slider.
    EXPECT_NE(dynamic_cast<Slider*>(ObjectFactory::getInstance()->createObject("Slider")), nullptr);
}

TEST_F(SliderTest, PercentIsClampedAndMovesTheBallAndCropsTheProgress) {
    Slider* slider = loaded();
    // The bar image alone sets the slider's natural size.
    EXPECT_TRUE(slider->getContentSize().equals(Size(200, 10)));
    drawOn(slider);
    struct Case {
        int given, percent;
    };
    // Each expected percent differs from the one before it, so a call that did nothing would fail.
    // The int limits must be clamped like any other value.
    const std::vector<Case> cases = {{150, 100}, {-3, 0}, {50, 50}, {std::numeric_limits<int>::max(), 100},
                                     {std::numeric_limits<int>::min(), 0}, {25, 25}};
    for (const Case& c : cases) {
        slider->setPercent(c.given);
        EXPECT_EQ(slider->getPercent(), c.percent) << c.given;
        // The ball's x is 200 * percent / 100: at 25 % it stands at 50, where the cropped progress
        // also ends, 25 texels wide at scale 2.
        EXPECT_FLOAT_EQ(slider->getBallRenderer()->getPosition().x, 2.0f * c.percent) << c.given;
        // The progress image (100 wide, stretched to the 200 bar) shows its left part.
        EXPECT_FLOAT_EQ(progressSprite(slider)->getTextureRect().size.width, 1.0f * c.percent) << c.given;
    }
    // The percent crops the image and leaves its scale alone, so after 25 % it is still 200 / 100.
    EXPECT_FLOAT_EQ(slider->getProgressBarRenderer()->getScaleX(), 2.0f);
}

TEST_F(SliderTest, OnlyTheBallTakesTouchesAndEachStepReportsTheTruncatedPercent) {
    Scene* scene = running();
    Slider* slider = loaded();
    // Slider space x equals world x; the bar lies over y 3..13.
    slider->setPosition(Vec2(100, 8));
    std::vector<int> events;
    // Reads the percent inside the listener, which also proves that the value is set before the
    // event is raised.
    slider->addEventListener([&events, slider](Ref*, Slider::EventType) { events.push_back(slider->getPercent()); });
    scene->addChild(slider);
    nextFrame();

    // On the bar, away from the ball (at x 0 for percent 0): not taken.
    touch.began(Vec2(150, 8));
    EXPECT_FALSE(slider->isHit());
    touch.ended(Vec2(150, 8));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(slider->getPercent(), 0);

    struct Step {
        const char* phase;
        float x;
        int percent;
    };
    // The percent is x / 200 * 100, cut to a whole number: 2 gives 1, 99.9 gives 49.95 and so 49,
    // and 199.99 gives 99. Repeating 99.9 reports again although nothing changed. 1e30 does not
    // fit an int, so it has to be limited before the conversion, and NaN counts as 0. The first
    // press at x 2 lands on the ball, which is 10 wide around x 0.
    const std::vector<Step> steps = {
        {"began", 2, 1},      {"moved", 99.9f, 49}, {"moved", 99.9f, 49}, {"moved", -10, 0},
        {"moved", 250, 100},  {"moved", 1e30f, 100}, {"moved", -1e30f, 0}, {"moved", std::nanf(""), 0},
        {"moved", 199.99f, 99},
    };
    std::vector<int> expected;
    for (const Step& step : steps) {
        const std::string phase = step.phase;
        if (phase == "began") touch.began(Vec2(step.x, 8));
        if (phase == "moved") touch.moved(Vec2(step.x, 8));
        expected.push_back(step.percent);
        // Compares the whole history after each step, so a missing or doubled event shows at the
        // step that caused it.
        EXPECT_EQ(events, expected) << phase << " " << step.x;
    }
    // The pressed ball shows while the touch lasts; lifting reports no percent event.
    EXPECT_TRUE(slider->getBallPressedRenderer()->isVisible());
    touch.ended(Vec2(199.99f, 8));
    EXPECT_EQ(events.size(), expected.size());
    EXPECT_TRUE(slider->getBallNormalRenderer()->isVisible());

    // The ball follows the value: at 99 % it sits near the bar's right end.
    touch.began(Vec2(197, 12));
    EXPECT_TRUE(slider->isHit());
    // At 99 % the ball is centred on x 198 and reaches from 193 to 203, so 197 hits it. The press
    // itself already sets the value: 98.5 is cut to 98.
    EXPECT_EQ(slider->getPercent(), 98);
    touch.ended(Vec2(197, 12));
}

TEST_F(SliderTest, ProgressWithoutAnImageKeepsScaleOne) {
    Slider* slider = Slider::create();
    slider->loadBarTexture("sl-bar", Res::PLIST);
    slider->setPercent(40);
    drawOn(slider);
    // Without an image the progress has no width to divide the bar's 200 by, so the scale stays at
    // 1 instead of becoming infinite.
    EXPECT_FLOAT_EQ(slider->getProgressBarRenderer()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(slider->getProgressBarRenderer()->getScaleY(), 1.0f);
    // The left end of the bar at half its height of 10.
    EXPECT_EQ(slider->getProgressBarRenderer()->getPosition(), Vec2(0, 5));
    EXPECT_FLOAT_EQ(slider->getBallRenderer()->getPosition().x, 80.0f);

    // A custom size stretches the bar; the bar length follows the content width.
    slider->ignoreContentAdaptWithSize(false);
    slider->setContentSize(Size(100, 20));
    drawOn(slider);
    EXPECT_FLOAT_EQ(slider->getBarRenderer()->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(slider->getBarRenderer()->getScaleY(), 2.0f);
    // 40 % of the new width of 100, at half the new height of 20.
    EXPECT_EQ(slider->getBallRenderer()->getPosition(), Vec2(40, 10));
}

TEST_F(SliderTest, NineSliceRefusesIgnoringTheSizeUntilSwitchedOff) {
    Slider* slider = loaded();
    // Set while nine-slice is still off; the insets are kept and hold once it is switched on.
    slider->setCapInsets(Rect(2, 2, 6, 6));
    slider->setScale9Enabled(true);
    EXPECT_FALSE(slider->isIgnoreContentAdaptWithSize());
    // Asks for the renderer again after the switch, since its type is now different.
    ASSERT_NE(dynamic_cast<extension::Scale9Sprite*>(slider->getBarRenderer()), nullptr);
    EXPECT_TRUE(slider->getCapInsetsBarRenderer().equals(Rect(2, 2, 6, 6)));
    slider->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(slider->isIgnoreContentAdaptWithSize());

    slider->setContentSize(Size(120, 12));
    slider->setPercent(25);
    drawOn(slider);
    auto* progress = static_cast<extension::Scale9Sprite*>(slider->getProgressBarRenderer());
    // In nine-slice mode the progress is resized rather than cropped: 25 % of 120 is 30, at the
    // full height of 12.
    EXPECT_TRUE(progress->getPreferredSize().equals(Size(30, 12)));
    EXPECT_TRUE(static_cast<extension::Scale9Sprite*>(slider->getBarRenderer())
                    ->getPreferredSize()
                    .equals(Size(120, 12)));

    slider->setScale9Enabled(false);
    EXPECT_TRUE(slider->isIgnoreContentAdaptWithSize());
    EXPECT_NE(dynamic_cast<Sprite*>(slider->getBarRenderer()), nullptr);
    // The custom 120 x 12 is gone: adapting again takes the size from the bar image.
    EXPECT_TRUE(slider->getContentSize().equals(Size(200, 10)));
}

TEST_F(SliderTest, CloneShowsTheImagesAndPercentButNoCapInsets) {
    Slider* slider = loaded();
    slider->setCapInsets(Rect(1, 1, 2, 2));
    slider->setPercent(70);
    int calls = 0;
    slider->addEventListener([&calls](Ref*, Slider::EventType) { ++calls; });
    auto* copy = dynamic_cast<Slider*>(slider->clone());
    // Stops here if the copy is of another type, as the lines below dereference it.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPercent(), 70);
    EXPECT_TRUE(copy->getContentSize().equals(Size(200, 10)));
    EXPECT_TRUE(copy->getBallNormalRenderer()->getContentSize().equals(Size(10, 10)));
    // The source's insets of (1, 1, 2, 2) are not carried over, unlike its percent and images.
    EXPECT_TRUE(copy->getCapInsetsBarRenderer().equals(Rect::ZERO));
    // Empty names leave the images.
    copy->loadBarTexture("");
    copy->loadSlidBallTextureNormal("");
    EXPECT_TRUE(copy->getContentSize().equals(Size(200, 10)));
}

TEST_F(SliderTest, DrawsBarProgressAndBallAtHalf) {
    Slider* slider = Slider::create();
    slider->loadBarTexture(png("bar.png", 16, 4, Color4B(0, 0, 255, 255)));
    slider->loadProgressBarTexture(png("progress.png", 16, 4, Color4B(255, 0, 0, 255)));
    slider->loadSlidBallTextureNormal(png("ball.png", 2, 6, Color4B(0, 255, 0, 255)));
    // Centres the 16 wide bar on the 16 x 16 surface, so slider x equals the pixel column and 50 %
    // falls on x 8.
    slider->setPosition(Vec2(8, 8));
    slider->setPercent(50);
    drawOn(slider);
    // Bar over rows 6..9; red up to x 8, blue after; the ball over columns 7..8, rows 5..10.
    EXPECT_TRUE(PixelNear(readPixel(3, 7), kRedPixel));
    EXPECT_TRUE(PixelNear(readPixel(12, 7), kBluePixel));
    // This and the next pixel lie just outside the bar's rows, one on each side, where only the
    // ball can paint.
    EXPECT_TRUE(PixelNear(readPixel(8, 5), kGreenPixel));
    EXPECT_TRUE(PixelNear(readPixel(7, 10), kGreenPixel));
    EXPECT_TRUE(PixelNear(readPixel(3, 12), kClearPixel));
    // The whole ball, 2 x 6 pixels, is visible, so nothing is drawn over it.
    EXPECT_EQ(countNear(kGreenPixel), 12);
    // Eight columns of four red rows, less the ball over column 7.
    EXPECT_EQ(countNear(kRedPixel), 8 * 4 - 4);
}

}  // namespace
}  // namespace stage::test
