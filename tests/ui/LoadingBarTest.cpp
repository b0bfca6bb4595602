/*
 * Checks a bar that shows a percentage of its image, either by cropping the texture rectangle of a
 * plain sprite or by sizing a nine-slice sprite. The fixture registers a 200 x 50 frame for each
 * test, so expected lengths are shares of 200 unless a test sets its own size. Positions, scales
 * and the nine-slice size are read after a draw, while crop, flip and anchor are read straight
 * after the setter. The last test looks at real pixels instead.
 */
#include "stage/extension/Scale9Sprite.h"
#include "stage/foundation/ObjectFactory.h"
#include "stage/scene/Sprite.h"
#include "stage/ui/LoadingBar.h"
#include "LeafWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace stage::test {
namespace {

using ui::LoadingBar;
using ui::Widget;
using Res = Widget::TextureResType;

class LoadingBarTest : public LeafWidgetTest {
protected:
    void SetUp() override {
        LeafWidgetTest::SetUp();
        frame("lb-bar", 200, 50);
    }

    // The image goes in before the percent, because a bar without an image drops every percent it
    // is given.
    static LoadingBar* loaded(float percent) {
        LoadingBar* bar = LoadingBar::create();
        bar->loadTexture("lb-bar", Res::PLIST);
        bar->setPercent(percent);
        return bar;
    }
    // The cast is unchecked, so it holds only while nine-slice mode is off; the nine-slice test
    // uses dynamic_cast instead.
    static Sprite* sprite(LoadingBar* bar) { return static_cast<Sprite*>(bar->getVirtualRenderer()); }
};

TEST_F(LoadingBarTest, DefaultsAndTheFactory) {
    LoadingBar* bar = LoadingBar::create();
    EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
    EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::LEFT);
    EXPECT_FALSE(bar->isTouchEnabled());
    EXPECT_EQ(bar->getDescription(), "LoadingBar");
    // Anchored at the middle of its left edge, the sprite grows to the right as the percent rises.
    EXPECT_EQ(bar->getVirtualRenderer()->getAnchorPoint(), Vec2(0, 0.5f));
    EXPECT_NE(dynamic_cast<LoadingBar*>(ObjectFactory::getInstance()->createObject("LoadingBar")), nullptr);
}

TEST_F(LoadingBarTest, PercentsCropTheImageAndBadOnesAreIgnored) {
    // Before an image there is no length: every percent is dropped.
    LoadingBar* empty = LoadingBar::create();
    empty->setPercent(30);
    EXPECT_FLOAT_EQ(empty->getPercent(), 100.0f);

    LoadingBar* bar = loaded(50);
    EXPECT_FLOAT_EQ(bar->getTotalLength(), 200.0f);
    EXPECT_TRUE(bar->getContentSize().equals(Size(200, 50)));
    struct Case {
        float given, percent, cropWidth;
    };
    // All rows run in order on one bar, so a refused value must leave what the row before it set:
    // 120 keeps 50 and a crop of 100. NaN has its own row because it compares false with both
    // limits and could slip through a plain range check.
    const std::vector<Case> cases = {
        {50, 50, 100},
        {120, 50, 100},
        {-1, 50, 100},
        {std::nanf(""), 50, 100},
        {std::numeric_limits<float>::infinity(), 50, 100},
        {-std::numeric_limits<float>::infinity(), 50, 100},
        {25, 25, 50},
        {0, 0, 0},
        {100, 100, 200},
        {12.5f, 12.5f, 25},
    };
    for (const Case& c : cases) {
        bar->setPercent(c.given);
        EXPECT_FLOAT_EQ(bar->getPercent(), c.percent) << c.given;
        EXPECT_FLOAT_EQ(sprite(bar)->getTextureRect().size.width, c.cropWidth) << c.given;
    }
}

TEST_F(LoadingBarTest, FillingFromTheRightMirrorsAndReanchorsThePlainSprite) {
    LoadingBar* bar = loaded(25);
    drawOn(bar);
    EXPECT_EQ(sprite(bar)->getPosition(), Vec2(0, 25));
    bar->setDirection(LoadingBar::Direction::RIGHT);
    // Mirroring and anchoring on the right edge work together: the crop shrinks the sprite, and
    // the anchor keeps its remaining part against the right end.
    EXPECT_TRUE(sprite(bar)->isFlippedX());
    EXPECT_EQ(sprite(bar)->getAnchorPoint(), Vec2(1, 0.5f));
    drawOn(bar);
    // x is the full length of 200, not the cropped 50; y is half the height of 50.
    EXPECT_EQ(sprite(bar)->getPosition(), Vec2(200, 25));
    bar->setDirection(LoadingBar::Direction::LEFT);
    EXPECT_FALSE(sprite(bar)->isFlippedX());
    EXPECT_EQ(sprite(bar)->getAnchorPoint(), Vec2(0, 0.5f));

    // A custom size stretches the image; the length follows the width.
    bar->ignoreContentAdaptWithSize(false);
    bar->setContentSize(Size(100, 10));
    drawOn(bar);
    EXPECT_FLOAT_EQ(bar->getTotalLength(), 100.0f);
    // Scale comes from the whole image, not the cropped part: 100 / 200 = 0.5 across and 10 / 50 =
    // 0.2 down, although only 25 percent is shown.
    EXPECT_FLOAT_EQ(sprite(bar)->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(sprite(bar)->getScaleY(), 0.2f);
}

TEST_F(LoadingBarTest, NineSliceSizesThePercentOfTheLength) {
    LoadingBar* bar = loaded(100);
    bar->setScale9Enabled(true);
    auto* nine = dynamic_cast<extension::Scale9Sprite*>(bar->getVirtualRenderer());
    ASSERT_NE(nine, nullptr);
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());
    // Refused while nine-slice is on, since the bar then needs a size of its own to stretch to.
    bar->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());
    bar->setContentSize(Size(300, 20));
    bar->setPercent(25);
    drawOn(bar);
    // 25 percent of the width 300 gives 75; the height is not affected by the percent.
    EXPECT_TRUE(nine->getPreferredSize().equals(Size(75, 20)));

    // Swaps the renderer back to a plain sprite, so `nine` is not used past this point, and the
    // earlier content-size setting returns.
    bar->setScale9Enabled(false);
    EXPECT_TRUE(bar->isIgnoreContentAdaptWithSize());
    EXPECT_NE(dynamic_cast<Sprite*>(bar->getVirtualRenderer()), nullptr);
}

TEST_F(LoadingBarTest, CloneCarriesImageInsetsPercentAndDirection) {
    LoadingBar* bar = loaded(40);
    bar->setCapInsets(Rect(1, 2, 3, 4));
    bar->setDirection(LoadingBar::Direction::RIGHT);
    auto* copy = dynamic_cast<LoadingBar*>(bar->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getPercent(), 40.0f);
    EXPECT_EQ(copy->getDirection(), LoadingBar::Direction::RIGHT);
    EXPECT_TRUE(copy->getCapInsets().equals(Rect(1, 2, 3, 4)));
    EXPECT_TRUE(copy->getContentSize().equals(Size(200, 50)));
    // 40 percent of 200, which shows that the copy has applied the percent to its own sprite and
    // not just stored the number.
    EXPECT_FLOAT_EQ(sprite(copy)->getTextureRect().size.width, 80.0f);
    // An empty name keeps the image.
    copy->loadTexture("");
    EXPECT_TRUE(copy->getContentSize().equals(Size(200, 50)));
}

TEST_F(LoadingBarTest, DrawsAQuarterFromEitherEnd) {
    // The image is as wide as the surface, so a quarter is 4 columns by 4 rows, or 16 pixels.
    LoadingBar* bar = LoadingBar::create(png("bar.png", 16, 4, Color4B(255, 0, 0, 255)), 25);
    ASSERT_NE(bar, nullptr);
    bar->setPosition(Vec2(8, 8));
    drawOn(bar);
    EXPECT_EQ(countNear(kRedPixel), 16);
    // Columns 0 and 3 are the two ends of the filled part and column 4 is the first empty one;
    // from the right the same check uses 15, 12 and 11.
    EXPECT_TRUE(PixelNear(readPixel(0, 7), kRedPixel));
    EXPECT_TRUE(PixelNear(readPixel(3, 7), kRedPixel));
    EXPECT_TRUE(PixelNear(readPixel(4, 7), kClearPixel));

    bar->setDirection(LoadingBar::Direction::RIGHT);
    drawOn(bar);
    EXPECT_EQ(countNear(kRedPixel), 16);
    EXPECT_TRUE(PixelNear(readPixel(15, 7), kRedPixel));
    EXPECT_TRUE(PixelNear(readPixel(12, 7), kRedPixel));
    EXPECT_TRUE(PixelNear(readPixel(11, 7), kClearPixel));
}

}  // namespace
}  // namespace stage::test
