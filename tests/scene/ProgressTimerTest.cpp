/*
 * Checks the vertex list a ProgressTimer builds from its sprite and the pixels that list draws.
 * setPercentage builds the list, but only when the value changes; changing the type, direction or
 * sprite drops it, and nothing is drawn until the next change of percentage. This is why several
 * tests step to a neighbouring percentage and back. Shapes are checked in two ways: by vertex
 * positions scaled to 0 … 1, and by reading back red pixels.
 */
#include "stage/scene/ProgressTimer.h"
#include "stage/scene/Sprite.h"
#include "support/gl/GLRecorder.h"
#include "DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace stage::test {
namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kClear{0, 0, 0, 0};

class ProgressTimerTest : public DrawingTest {
protected:
    // A red 16 x 16 sprite under a timer centred on the surface.
    ProgressTimer* timer() {
        auto* sprite = Sprite::createWithTexture(solid(16, 16, Color4B(255, 0, 0, 255)));
        ProgressTimer* made = ProgressTimer::create(sprite);
        made->setPosition(Vec2(8, 8));
        return made;
    }

    // Which quadrants show red: bottom-left, bottom-right, top-left, top-right.
    static std::vector<bool> quadrants() {
        // The sprite is centred on (8, 8) and covers 0 … 16 on both axes, so each sample lies in
        // the middle of an 8 x 8 quadrant, away from the edges.
        return {PixelNear(readPixel(4, 4), kRed), PixelNear(readPixel(12, 4), kRed),
                PixelNear(readPixel(4, 12), kRed), PixelNear(readPixel(12, 12), kRed)};
    }

    // The alpha-space position of each entry (the sprite spans 0 … 16 points).
    static std::vector<Vec2> alphaPoints(const ProgressTimer* t) {
        std::vector<Vec2> out;
        for (int i = 0; i < t->getVertexCount(); ++i) out.push_back(t->getVertexData()[i].vertices / 16.0f);
        return out;
    }
};

TEST_F(ProgressTimerTest, RadialQuarterIsTheTopRightQuarter) {
    ProgressTimer* t = timer();
    EXPECT_EQ(t->getVertexData(), nullptr);
    t->setPercentage(25);
    // The fan starts at the centre, goes to the top middle, takes in the corner it passes and ends
    // where the 25% ray meets the right edge.
    EXPECT_EQ(alphaPoints(t), (std::vector<Vec2>{Vec2(0.5f, 0.5f), Vec2(0.5f, 1), Vec2(1, 1), Vec2(1, 0.5f)}));
    drawOn(t);
    EXPECT_EQ(quadrants(), (std::vector<bool>{false, false, false, true}));

    t->setReverseDirection(true);
    EXPECT_EQ(t->getVertexData(), nullptr);  // dropped with the direction change
    // The percentage is still 25 after the direction change, so setting 25 directly would build
    // nothing; going through 26 forces a new list.
    t->setPercentage(26);
    t->setPercentage(25);
    drawOn(t);
    EXPECT_EQ(quadrants(), (std::vector<bool>{false, false, true, false}));
}

TEST_F(ProgressTimerTest, RadialAtSeveralPercentages) {
    struct Case {
        float percentage;
        bool reverse;
        std::vector<bool> shown;
    };
    const Case cases[] = {
        {50, false, {false, true, false, true}},  // the right half
        {75, false, {true, true, false, true}},
        {75, true, {true, true, true, false}},
        {100, false, {true, true, true, true}},
    };
    // Each case uses a new timer, so no list or percentage carries over. The sweep starts at the
    // top and runs clockwise: 75% misses the top-left quadrant, or the top-right one when
    // reversed.
    for (const Case& c : cases) {
        ProgressTimer* t = timer();
        t->setReverseDirection(c.reverse);
        t->setPercentage(c.percentage);
        drawOn(t);
        EXPECT_EQ(quadrants(), c.shown) << c.percentage << (c.reverse ? " reversed" : "");
    }
    ProgressTimer* full = timer();
    full->setPercentage(100);
    // The centre, the top middle, four corners and the closing point back at the top middle make
    // 7.
    EXPECT_EQ(full->getVertexCount(), 7);
}

TEST_F(ProgressTimerTest, BarsGrowFromTheirMidpoint) {
    ProgressTimer* t = timer();
    t->setType(ProgressTimer::Type::BAR);
    t->setMidpoint(Vec2(0, 0.5f));
    t->setBarChangeRate(Vec2(1, 0));
    t->setPercentage(50);
    drawOn(t);
    EXPECT_EQ(quadrants(), (std::vector<bool>{true, false, true, false}));  // the left half
    t->setPercentage(0);
    drawOn(t);
    EXPECT_EQ(countNear(kRed), 0);

    ProgressTimer* centre = timer();
    centre->setType(ProgressTimer::Type::BAR);
    centre->setPercentage(50);
    drawOn(centre);
    EXPECT_TRUE(PixelNear(readPixel(8, 8), kRed));
    // By default the bar grows along both axes from the centre, so 50% shows 8 of 16 points each
    // way.
    EXPECT_EQ(countNear(kRed), 8 * 8);
    centre->setMidpoint(Vec2(0.9f, 0.5f));
    centre->setPercentage(51);
    centre->setPercentage(50);
    // Half the width around 0.9 would span 0.65 … 1.15. Moving it back by the excess of 0.15 gives
    // 0.5 … 1, while y stays at 0.25 … 0.75.
    EXPECT_EQ(alphaPoints(centre)[0], Vec2(0.5f, 0.75f));  // shifted back inside: x 0.5 … 1
}

TEST_F(ProgressTimerTest, ReversedBarVanishesFromTheMidpointAndNeverOverflowsItsList) {
    ProgressTimer* t = timer();
    t->setType(ProgressTimer::Type::BAR);
    t->setBarChangeRate(Vec2(1, 0));
    t->setPercentage(50);
    ASSERT_EQ(t->getVertexCount(), 4);
    // Flipping the direction drops the list of 4; the reversed bar builds its 8.
    t->setReverseDirection(true);
    t->setPercentage(60);
    ASSERT_EQ(t->getVertexCount(), 8);
    t->setPercentage(50);
    GLRecorder recorder;
    drawOn(t);
    // The 8 vertices form two separate strips of 4, one on each side of the gap, and each needs
    // its own draw call.
    EXPECT_EQ(recorder.count("glDrawArrays"), 2u);
    EXPECT_EQ(renderer()->getDrawnBatches(), 2);
    EXPECT_TRUE(PixelNear(readPixel(1, 8), kRed));
    EXPECT_TRUE(PixelNear(readPixel(8, 8), kClear));
    EXPECT_TRUE(PixelNear(readPixel(14, 8), kRed));
    // The gap takes the middle half of the width, x from 4 to 12, which leaves two red strips of 4
    // x 16 pixels.
    EXPECT_EQ(countNear(kRed), 8 * 16);

    t->setReverseDirection(false);
    t->setPercentage(20);
    EXPECT_EQ(t->getVertexCount(), 4);
}

TEST_F(ProgressTimerTest, PercentageClampsAndSameValueRebuildsNothing) {
    ProgressTimer* t = timer();
    t->setPercentage(150);
    EXPECT_EQ(t->getPercentage(), 100);
    t->setPercentage(-5);
    EXPECT_EQ(t->getPercentage(), 0);
    t->setPercentage(30);
    // The type change drops the list but keeps the percentage at 30, so the next call sees an
    // equal value.
    t->setType(ProgressTimer::Type::BAR);
    t->setPercentage(30);  // unchanged: still nothing to draw
    EXPECT_EQ(t->getVertexData(), nullptr);
    GLRecorder recorder;
    drawOn(t);
    EXPECT_EQ(recorder.count("glDrawArrays"), 0u);
}

TEST_F(ProgressTimerTest, ANullSpriteIsNeverRead) {
    ProgressTimer* t = ProgressTimer::create(nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->getContentSize().equals(Size::ZERO));
    t->setPercentage(50);
    t->setColor(Color3B(1, 2, 3));
    t->setOpacity(7);
    // Colour and opacity must read back as set even with no sprite to pass them to.
    EXPECT_EQ(t->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(t->getOpacity(), 7);
    GLRecorder recorder;
    drawOn(t);
    EXPECT_EQ(recorder.count("glDrawArrays"), 0u);

    ProgressTimer* withSprite = timer();
    withSprite->setPercentage(50);
    withSprite->setSprite(nullptr);
    EXPECT_EQ(withSprite->getVertexData(), nullptr);
    EXPECT_TRUE(withSprite->getContentSize().equals(Size::ZERO));
}

TEST_F(ProgressTimerTest, ColourComesFromTheSprite) {
    ProgressTimer* t = timer();
    t->setPercentage(100);
    // The list is already built and the percentage does not change again, so the new colour has to
    // reach the existing vertices through the setter.
    t->setColor(Color3B(0, 0, 0));
    EXPECT_EQ(t->getSprite()->getColor(), Color3B(0, 0, 0));
    EXPECT_EQ(t->getVertexData()[0].colors.r, 0);
    drawOn(t);
    EXPECT_TRUE(PixelNear(readPixel(8, 8), {0, 0, 0, 255}));
}

}  // namespace
}  // namespace stage::test
