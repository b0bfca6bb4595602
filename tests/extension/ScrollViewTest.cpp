/*
 * Checks how a scroll view limits, drags, decelerates, zooms and clips the container it moves. The
 * fixture's helper hangs a view at the scene's origin with the shared log as its delegate; fingers
 * then send touches through the director's dispatcher, and the tests read back offsets, scales or
 * pixels. Offsets are container positions with y pointing up, so tall content runs from view
 * height minus content height up to 0. Motion after a release or an animated call shows only once
 * the test has advanced the frames.
 */
#include "stage/extension/ScrollView.h"
#include "ControlTestSupport.h"
#include "ScrollViewTestSupport.h"
#include "ui/WidgetDrawingTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace stage::test {
namespace {

using extension::ScrollView;
using Direction = ScrollView::Direction;

class ScrollViewTest : public WidgetDrawingTest {
protected:
    // A view of `viewSize` at the scene's origin over a container of `contentSize`.
    ScrollView* view(Size viewSize, Size contentSize, Direction direction = Direction::VERTICAL) {
        ScrollView* v = ScrollView::create(viewSize, nullptr);
        v->setContentSize(contentSize);
        v->setDirection(direction);
        // Set after the size and direction, so that whatever those two report stays out of the
        // log.
        v->setDelegate(&notices);
        scene->addChild(v);
        return v;
    }
    // Past the threshold, then a move by `step` that scrolls.
    void dragBy(const Vec2& from, const Vec2& step) {
        // One point over the threshold is sure to start the drag. That first move only marks the
        // touch as moved, so the offset changes by `step` alone, whatever the screen's density.
        const float past = dragThresholdInPoints() + 1;
        finger.began(from);
        finger.moved(from + Vec2(0, past));
        finger.moved(from + Vec2(0, past) + step);
    }
    ScrollLog notices;
    Finger finger{0};
};

// The default zoom limits hold the scale at 1, so asking for 2 changes nothing, yet the delegate
// still hears a zoom and then a scroll.
TEST_F(ScrollViewTest, ANewViewHasItsDefaultsAndAZoomOutsideTheLimitsStillNotifies) {
    ScrollView* v = ScrollView::create();
    v->setDelegate(&notices);
    EXPECT_TRUE(v->getViewSize().equals(Size(200, 200)));
    EXPECT_EQ(v->getDirection(), Direction::BOTH);
    EXPECT_TRUE(v->isBounceable());
    EXPECT_TRUE(v->isClippingToBounds());
    EXPECT_TRUE(v->isTouchEnabled());
    EXPECT_EQ(v->getContainer()->getAnchorPoint(), Vec2(0, 0));
    v->setZoomScale(2);
    EXPECT_EQ(v->getZoomScale(), 1);
    EXPECT_EQ(joined(notices.entries), "zoom scroll");
}

TEST_F(ScrollViewTest, TheDragThresholdComesFromTheScreenDensity) {
    ScrollView* v = view(Size(16, 16), Size(16, 100));
    v->setContentOffset(Vec2(0, -40));
    notices.entries.clear();
    const float threshold = dragThresholdInPoints();
    // A horizontal move of a vertical view never passes it.
    finger.began(Vec2(8, 8));
    finger.moved(Vec2(8 + threshold * 3, 8));
    EXPECT_FALSE(v->isTouchMoved());
    finger.moved(Vec2(8, 8 + threshold * 0.95f));
    EXPECT_FALSE(v->isTouchMoved());
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -40));
    finger.moved(Vec2(8, 8 + threshold * 1.05f));
    EXPECT_TRUE(v->isTouchMoved());
    // The move that crosses the threshold does not scroll, and its distance is dropped. The next
    // one, 3 further, takes -40 to -37.
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -40));
    finger.moved(Vec2(8, 8 + threshold * 1.05f + 3));
    EXPECT_FLOAT_EQ(v->getContentOffset().y, -37);
    finger.ended(Vec2(8, 8 + threshold * 1.05f + 3));
}

TEST_F(ScrollViewTest, ADragOutsideTheLimitsMeetsResistance) {
    struct Case {
        float startY;
        float expectedMove;
    };
    // Limits of a 100-high content in a 16-high view: -84 to 0.
    for (const Case& c : {Case{-40, 10}, Case{5, 3.5f}, Case{-90, 3.5f}}) {
        ScrollView* v = view(Size(16, 16), Size(16, 100));
        // From -40 the drag of 10 stays inside the limits and counts in full. 5 and -90 lie
        // outside, so only 0.35 of it counts: 5 becomes 8.5 and -90 becomes -86.5, although that
        // last drag heads back inside.
        v->setContentOffset(Vec2(0, c.startY));
        dragBy(Vec2(8, 8), Vec2(0, 10));
        EXPECT_FLOAT_EQ(v->getContentOffset().y, c.startY + c.expectedMove) << c.startY;
        finger.cancelled(Vec2(8, 8));
        v->removeFromParent();
    }
}

// The last drag step of 10 becomes the starting speed. After the first frame, each one adds the
// speed and then multiplies it by 0.95: -490, -480, -470.5. The 45 speeds above 1 add up to about
// 180, so the view rests near -310, well inside its limits of -984 and 0.
TEST_F(ScrollViewTest, ReleaseDeceleratesByAFactorPerFrameUntilOnePointPerFrame) {
    ScrollView* v = view(Size(16, 16), Size(16, 1000));
    v->setContentOffset(Vec2(0, -500));
    dragBy(Vec2(8, 8), Vec2(0, 10));
    EXPECT_FLOAT_EQ(v->getContentOffset().y, -490);
    finger.ended(Vec2(8, 30));
    // The scheduler starts a new step's clock on the first frame.
    DirectorHarness::frame(16000);
    EXPECT_FLOAT_EQ(v->getContentOffset().y, -490);
    DirectorHarness::frame(16000);
    EXPECT_FLOAT_EQ(v->getContentOffset().y, -480);
    // Frame time does not change the step.
    DirectorHarness::frame(100000);
    EXPECT_FLOAT_EQ(v->getContentOffset().y, -470.5f);
    passTime(2);
    float expected = -490;
    for (float speed = 10; std::fabs(speed) > 1; speed *= 0.95f) expected += speed;
    EXPECT_NEAR(v->getContentOffset().y, expected, 0.01f);
    const float rest = v->getContentOffset().y;
    passTime(0.5f);
    EXPECT_EQ(v->getContentOffset().y, rest);
}

TEST_F(ScrollViewTest, WithoutBounceTheLimitsAreInclusiveAndOffsetsAreClamped) {
    ScrollView* v = view(Size(16, 16), Size(16, 1000));
    v->setBounceable(false);
    v->setContentOffset(Vec2(5, 10));
    EXPECT_EQ(v->getContentOffset(), Vec2(0, 0));
    v->setContentOffset(Vec2(0, -2000));
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -984));
    v->setContentOffset(Vec2(0, -500));
    dragBy(Vec2(8, 8), Vec2(0, 10));
    finger.ended(Vec2(8, 30));
    // x rests on its limit (0): the first step ends the deceleration.
    DirectorHarness::frame(16000);
    DirectorHarness::frame(16000);
    EXPECT_FLOAT_EQ(v->getContentOffset().y, -480);
    passTime(0.5f);
    EXPECT_FLOAT_EQ(v->getContentOffset().y, -480);
}

// Content of 10 in a view of 16 has its lower limit at 16 - 10 = 6, above the usual upper limit of
// 0. Settling on 6 puts the content's top edge at 16, level with the view's.
TEST_F(ScrollViewTest, ShortContentEndsAtTheTopOfTheView) {
    ScrollView* v = view(Size(16, 16), Size(16, 10));
    dragBy(Vec2(8, 8), Vec2(0, -4));
    finger.ended(Vec2(8, 8));
    passTime(1);
    EXPECT_FLOAT_EQ(v->getContentOffset().y, 6);
}

TEST_F(ScrollViewTest, AnAnimatedOffsetNotifiesEveryFrameAndOnceAtTheEnd) {
    ScrollView* v = view(Size(16, 16), Size(16, 100));
    v->setContentOffset(Vec2(0, -20), true);
    EXPECT_EQ(v->getContentOffset(), Vec2(0, 0));
    passTime(0.3f);
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -20));
    EXPECT_GE(notices.entries.size(), 3u);
    const size_t count = notices.entries.size();
    passTime(0.1f);
    EXPECT_EQ(notices.entries.size(), count);
}

TEST_F(ScrollViewTest, TwoFingersZoomWithinTheLimits) {
    ScrollView* v = view(Size(16, 16), Size(16, 16), Direction::BOTH);
    v->setMinScale(0.5f);
    v->setMaxScale(2);
    Finger second(1);
    finger.began(Vec2(4, 8));
    second.began(Vec2(12, 8));
    EXPECT_FALSE(v->isDragging());
    second.moved(Vec2(16, 8));
    // The fingers start 8 apart, so 12 apart gives 12 / 8 = 1.5. Below, 36 apart would give 4.5
    // and 1 apart 0.125, which the limits turn into 2 and 0.5.
    EXPECT_FLOAT_EQ(v->getZoomScale(), 1.5f);
    second.moved(Vec2(40, 8));
    EXPECT_FLOAT_EQ(v->getZoomScale(), 2);
    second.moved(Vec2(5, 8));
    EXPECT_FLOAT_EQ(v->getZoomScale(), 0.5f);
    // The zoom keeps the fingers' midpoint in place.
    second.ended(Vec2(5, 8));
    finger.ended(Vec2(4, 8));
}

TEST_F(ScrollViewTest, TwoFingersOnOnePointDoNotZoom) {
    ScrollView* v = view(Size(16, 16), Size(16, 16), Direction::BOTH);
    v->setMaxScale(4);
    Finger second(1);
    finger.began(Vec2(8, 8));
    // The starting distance is 0; a scale divided by it would not be finite and could carry over
    // into the offset.
    second.began(Vec2(8, 8));
    second.moved(Vec2(12, 8));
    EXPECT_EQ(v->getZoomScale(), 1);
    EXPECT_TRUE(std::isfinite(v->getContentOffset().x));
    EXPECT_TRUE(std::isfinite(v->getContentOffset().y));
}

TEST_F(ScrollViewTest, AFourthTouchIsRefusedAndThreeNeitherScrollNorZoom) {
    ScrollView* v = view(Size(16, 16), Size(16, 100), Direction::BOTH);
    v->setMaxScale(4);
    Finger second(1), third(2), fourth(3);
    finger.began(Vec2(2, 8));
    second.began(Vec2(6, 8));
    third.began(Vec2(10, 8));
    EXPECT_FALSE(v->onTouchBegan(fourth.touch(), nullptr));
    third.moved(Vec2(10, 1));
    // With three touches held, the second finger going from 6 to 14 must not act as a pinch, nor
    // the third going down by 7 as a drag.
    second.moved(Vec2(14, 8));
    EXPECT_EQ(v->getZoomScale(), 1);
    EXPECT_EQ(v->getContentOffset(), Vec2(0, 0));
}

TEST_F(ScrollViewTest, TheViewRectangleFollowsEveryAncestorsScale) {
    struct Case {
        float parentScaleX, parentScaleY, ownScale;
        Rect expected;
    };
    // A layer scales about its centre: at half scale its origin lies a quarter inside.
    for (const Case& c : {Case{1, 1, 1, Rect(10, 20, 30, 40)}, Case{2, 1, 1, Rect(20, 20, 60, 40)},
                          Case{-1, 1, 1, Rect(-40, 20, 30, 40)}, Case{1, -2, 1, Rect(10, -120, 30, 80)},
                          Case{1, 1, 0.5f, Rect(17.5f, 30, 15, 20)}}) {
        Node* parent = Node::create();
        parent->setScaleX(c.parentScaleX);
        parent->setScaleY(c.parentScaleY);
        scene->addChild(parent);
        ScrollView* v = ScrollView::create(Size(30, 40), nullptr);
        v->setPosition(Vec2(10, 20));
        v->setScale(c.ownScale);
        parent->addChild(v);
        // Negative scales swap the edges, so the origin comes from the smaller one. A parent scale
        // of -1 in x turns 10 and 40 into -10 and -40, giving x -40 and width 30; -2 in y turns 20
        // and 60 into -40 and -120, giving y -120 and height 80.
        const Rect r = v->getViewRect();
        EXPECT_TRUE(r.equals(c.expected)) << r.origin.x << "," << r.origin.y << " " << r.size.width << "x"
                                          << r.size.height;
        parent->removeFromParent();
    }
}

TEST_F(ScrollViewTest, BadSizesOffsetsAndScalesAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ScrollView* v = ScrollView::create(Size(-5, nan), nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->getViewSize().equals(Size(0, 0)));
    // One bad coordinate refuses the whole offset: the valid 3 is not taken either.
    v->setContentOffset(Vec2(nan, 3));
    v->setZoomScale(nan);
    v->setZoomScale(nan, true);
    EXPECT_EQ(v->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(v->getZoomScale(), 1);
    v->setContainer(nullptr);
    ASSERT_NE(v->getContainer(), nullptr);
}

TEST_F(ScrollViewTest, ChildrenGoIntoTheContainer) {
    ScrollView* v = view(Size(16, 16), Size(16, 100));
    Node* child = Node::create();
    v->addChild(child, 3, 7);
    EXPECT_EQ(child->getParent(), v->getContainer());
    Node* replacement = Node::create();
    v->setContainer(replacement);
    EXPECT_EQ(v->getContainer(), replacement);
    EXPECT_EQ(replacement->getParent(), v);
    // The one child left is the replacement, so the old container was taken out and does not stay
    // beneath it.
    EXPECT_EQ(v->getChildrenCount(), 1);
}

TEST_F(ScrollViewTest, NodesAreVisibleWhenTheyMeetTheZoomedWindow) {
    ScrollView* v = view(Size(16, 16), Size(64, 64), Direction::BOTH);
    v->setMaxScale(2);
    Node* near = Node::create();
    near->setContentSize(Size(4, 4));
    near->setPosition(Vec2(10, 10));
    Node* far = Node::create();
    far->setContentSize(Size(4, 4));
    far->setPosition(Vec2(40, 40));
    v->addChild(near);
    v->addChild(far);
    EXPECT_TRUE(v->isNodeVisible(near));
    EXPECT_FALSE(v->isNodeVisible(far));
    // The window in container space starts at the negated offset. It was 0 to 16, which meets
    // `near` at 10 to 14; now it is 30 to 46, which meets `far` at 40 to 44.
    v->setContentOffset(Vec2(-30, -30));
    EXPECT_FALSE(v->isNodeVisible(near));
    EXPECT_TRUE(v->isNodeVisible(far));
}

TEST_F(ScrollViewTest, TurningTouchOffForgetsTheDrag) {
    ScrollView* v = view(Size(16, 16), Size(16, 100));
    finger.began(Vec2(8, 8));
    EXPECT_TRUE(v->isDragging());
    // The view has to drop its tracked touch here; if it were kept, the move below could still
    // scroll the content.
    v->setTouchEnabled(false);
    EXPECT_FALSE(v->isTouchEnabled());
    EXPECT_FALSE(v->isDragging());
    finger.moved(Vec2(8, 40));
    EXPECT_EQ(v->getContentOffset(), Vec2(0, 0));
    v->setTouchEnabled(true);
    finger.began(Vec2(8, 8));
    EXPECT_TRUE(v->isDragging());
}

// A red square filling the container's 16 x 16 corner.
Sprite* redSquare(Texture2D* texture) {
    Sprite* s = Sprite::createWithTexture(texture);
    s->setAnchorPoint(Vec2(0, 0));
    return s;
}

TEST_F(ScrollViewTest, DrawingIsCutToTheViewRectangleAndTheScissorPutBack) {
    ScrollView* v = view(Size(8, 8), Size(16, 16));
    v->setPosition(Vec2(4, 4));
    v->addChild(redSquare(solid(16, 16, Color4B(255, 0, 0, 255))));
    drawOn(scene);
    const Pixel red{255, 0, 0, 255}, none{0, 0, 0, 0};
    // The 8 x 8 view at (4, 4) covers pixels 4 to 11, so 3 and 12 are the first ones outside.
    EXPECT_TRUE(PixelNear(readPixel(4, 4), red));
    EXPECT_TRUE(PixelNear(readPixel(11, 11), red));
    EXPECT_TRUE(PixelNear(readPixel(12, 12), none));
    EXPECT_TRUE(PixelNear(readPixel(3, 3), none));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    // Without clipping the square shows whole.
    v->setClippingToBounds(false);
    drawOn(scene);
    EXPECT_TRUE(PixelNear(readPixel(14, 14), red));
}

TEST_F(ScrollViewTest, NestedViewsAreCutToTheIntersectionAndAnActiveScissorIsKept) {
    ScrollView* outer = view(Size(10, 10), Size(16, 16));
    ScrollView* inner = ScrollView::create(Size(8, 8), nullptr);
    inner->setContentSize(Size(16, 16));
    inner->setPosition(Vec2(6, 6));
    inner->addChild(redSquare(solid(16, 16, Color4B(255, 0, 0, 255))));
    outer->addChild(inner);
    // The outer view covers 0 to 10 and the inner one 6 to 14, so only pixels 6 to 9 are drawn.
    // (10, 10) is inside the inner view alone, (5, 5) inside the outer alone.
    drawOn(scene);
    const Pixel red{255, 0, 0, 255}, none{0, 0, 0, 0};
    EXPECT_TRUE(PixelNear(readPixel(6, 6), red));
    EXPECT_TRUE(PixelNear(readPixel(9, 9), red));
    EXPECT_TRUE(PixelNear(readPixel(10, 10), none));
    EXPECT_TRUE(PixelNear(readPixel(5, 5), none));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    // A scissor that was on before the frame is put back as it was.
    glClearColor(0, 0, 0, 0);
    // Done before the scissor test is on, because glClear obeys it: cleared through the 8-wide
    // box, pixel (8, 8) would keep the red of the first drawing.
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 16);
    drawOn(scene);
    EXPECT_TRUE(PixelNear(readPixel(7, 7), red));
    EXPECT_TRUE(PixelNear(readPixel(8, 8), none));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[2], 8);
    EXPECT_EQ(box[3], 16);
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace
}  // namespace stage::test
