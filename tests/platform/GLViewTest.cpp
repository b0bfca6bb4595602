/*
 * Tests how a GL view maps a design area onto its frame, and how touches and rectangles are
 * converted between the two. A table of cases covers the resolution policies, and single tests
 * cover the calls that reset or ignore settings. The touch tests send platform finger ids and
 * frame pixels into the view and read back what the listener recorded in events. Each test calls
 * makeView() first, then sets the frame size, then the design size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PlatformTestSupport.h"

namespace stage {
namespace {

using test::HeadlessViewTest;

// The frame, design and policy are the input; the remaining fields are the expected state. The
// design size after the call is listed separately because the FIXED policies change one side of
// it.
struct PolicyCase {
    const char* name;
    Size frame;
    Size design;
    ResolutionPolicy policy;
    float scaleX, scaleY;
    Rect viewport;
    Size designAfter;
    Size visibleSize;
    Vec2 visibleOrigin;
};

class DesignResolutionTest : public HeadlessViewTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(DesignResolutionTest, MapsTheDesignAreaOntoTheFrame) {
    const PolicyCase& c = GetParam();
    makeView(64, 64);
    // The frame size has to come first: setFrameSize() resets the design size, so the opposite
    // order would lose the case's design.
    glview->setFrameSize(c.frame.width, c.frame.height);
    glview->setDesignResolutionSize(c.design.width, c.design.height, c.policy);
    const float tol = 0.01f;
    EXPECT_NEAR(glview->getScaleX(), c.scaleX, 1e-4f);
    EXPECT_NEAR(glview->getScaleY(), c.scaleY, 1e-4f);
    const Rect& vp = glview->getViewPortRect();
    EXPECT_NEAR(vp.origin.x, c.viewport.origin.x, tol);
    EXPECT_NEAR(vp.origin.y, c.viewport.origin.y, tol);
    EXPECT_NEAR(vp.size.width, c.viewport.size.width, tol);
    EXPECT_NEAR(vp.size.height, c.viewport.size.height, tol);
    EXPECT_FLOAT_EQ(glview->getDesignResolutionSize().width, c.designAfter.width);
    EXPECT_FLOAT_EQ(glview->getDesignResolutionSize().height, c.designAfter.height);
    EXPECT_NEAR(glview->getVisibleSize().width, c.visibleSize.width, tol);
    EXPECT_NEAR(glview->getVisibleSize().height, c.visibleSize.height, tol);
    EXPECT_NEAR(glview->getVisibleOrigin().x, c.visibleOrigin.x, tol);
    EXPECT_NEAR(glview->getVisibleOrigin().y, c.visibleOrigin.y, tol);
    EXPECT_EQ(glview->getResolutionPolicy(), c.policy);
    // The director lays out in the design size.
    EXPECT_TRUE(Director::getInstance()->getWinSize().equals(c.designAfter));
}

// NO_BORDER takes the larger of 1136 / 960 = 1.18333 and 640 / 640 = 1. The height becomes
// 757.333, and half the excess of 117.333 puts the origin at -58.667, or 49.577 in design units.
// SHOW_ALL takes the smaller scale and leaves 88 pixels on each side. FIXED_HEIGHT scales by 1536
// / 640 = 2.4; the width 2048 / 2.4 = 853.33 is rounded up to 854, so the viewport is 2049.6 wide
// and starts at -0.8. FIXED_WIDTH gets its height from 1536 / 2.13333 = 720.
INSTANTIATE_TEST_SUITE_P(
    Policies, DesignResolutionTest,
    ::testing::Values(
        PolicyCase{"NoBorder", Size(1136, 640), Size(960, 640), ResolutionPolicy::NO_BORDER, 1.18333f, 1.18333f,
                   Rect(0, -58.667f, 1136, 757.333f), Size(960, 640), Size(960, 540.845f), Vec2(0, 49.577f)},
        PolicyCase{"ShowAll", Size(1136, 640), Size(960, 640), ResolutionPolicy::SHOW_ALL, 1, 1,
                   Rect(88, 0, 960, 640), Size(960, 640), Size(960, 640), Vec2(0, 0)},
        PolicyCase{"ExactFit", Size(1136, 640), Size(960, 640), ResolutionPolicy::EXACT_FIT, 1.18333f, 1,
                   Rect(0, 0, 1136, 640), Size(960, 640), Size(960, 640), Vec2(0, 0)},
        PolicyCase{"FixedHeight", Size(2048, 1536), Size(960, 640), ResolutionPolicy::FIXED_HEIGHT, 2.4f, 2.4f,
                   Rect(-0.8f, 0, 2049.6f, 1536), Size(854, 640), Size(854, 640), Vec2(0, 0)},
        PolicyCase{"FixedWidth", Size(2048, 1536), Size(960, 640), ResolutionPolicy::FIXED_WIDTH, 2.13333f,
                   2.13333f, Rect(0, 0, 2048, 1536), Size(960, 720), Size(960, 720), Vec2(0, 0)}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return info.param.name; });

TEST_F(HeadlessViewTest, ZeroDesignSideChangesNothing) {
    makeView(64, 64);
    glview->setFrameSize(1136, 640);
    glview->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    // A single zero side makes the view ignore the whole call, so the policy, the height of 480
    // and the viewport are not applied in part.
    glview->setDesignResolutionSize(0, 480, ResolutionPolicy::NO_BORDER);
    EXPECT_EQ(glview->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    EXPECT_FLOAT_EQ(glview->getDesignResolutionSize().height, 640);
    EXPECT_FLOAT_EQ(glview->getViewPortRect().origin.x, 88);
}

TEST_F(HeadlessViewTest, FrameSizeResetsTheDesignSizeButNotTheScales) {
    makeView(64, 64);
    glview->setFrameSize(2048, 1536);
    glview->setDesignResolutionSize(1024, 768, ResolutionPolicy::SHOW_ALL);
    glview->setFrameSize(500, 400);
    EXPECT_FLOAT_EQ(glview->getDesignResolutionSize().width, 500);
    EXPECT_FLOAT_EQ(glview->getDesignResolutionSize().height, 400);
    // The scale is still 2048 / 1024 = 2 although the frame is now 500 wide. A caller must set the
    // design size again to get a matching scale.
    EXPECT_FLOAT_EQ(glview->getScaleX(), 2);
}

TEST_F(HeadlessViewTest, ViewportAndScissorInPointsBecomePixels) {
    makeView(64, 64);
    glview->setFrameSize(1136, 640);
    glview->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    glview->setViewPortInPoints(10, 20, 100, 50);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    // The scale is 1 and the viewport starts 88 pixels from the left, so x becomes 10 + 88 = 98
    // while y stays 20.
    EXPECT_EQ(vp[0], 98);
    EXPECT_EQ(vp[1], 20);
    EXPECT_EQ(vp[2], 100);
    EXPECT_EQ(vp[3], 50);

    glview->setScissorInPoints(10, 20, 100, 50);
    // Setting the rectangle does not turn the scissor test on; the view reports the GL state,
    // which the caller switches.
    EXPECT_FALSE(glview->isScissorEnabled());
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(glview->isScissorEnabled());
    glDisable(GL_SCISSOR_TEST);
    // The rectangle comes back in points, with the 88 pixel offset taken off again.
    Rect r = glview->getScissorRect();
    EXPECT_TRUE(r.equals(Rect(10, 20, 100, 50)));
}

// Touches: ids and points in frame pixels, origin top left.
struct Fingers {
    // The three vectors run in parallel, one entry per finger, in the layout the view's touch
    // handlers take. add() keeps them the same length and returns the object for chaining.
    std::vector<intptr_t> ids;
    std::vector<float> xs, ys;
    Fingers& add(intptr_t id, float x, float y) {
        ids.push_back(id);
        xs.push_back(x);
        ys.push_back(y);
        return *this;
    }
    int count() const { return static_cast<int>(ids.size()); }
};

class TouchTest : public HeadlessViewTest {
protected:
    void SetUp() override {
        makeView(64, 64);
        glview->setFrameSize(1136, 640);
        glview->setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);
    }
    void TearDown() override {
        // Lift every finger the tests may have left down, so the next test starts clean.
        Fingers all;
        // Ids 100 to 115 include every id the tests begin a touch with. The cancel is sent before
        // the base class TearDown(), while the view can still be used.
        for (intptr_t id = 0; id < 16; ++id) all.add(100 + id, 0, 0);
        glview->handleTouchesCancel(all.count(), all.ids.data(), all.xs.data(), all.ys.data());
        HeadlessViewTest::TearDown();
    }
    void begin(Fingers f) { glview->handleTouchesBegin(f.count(), f.ids.data(), f.xs.data(), f.ys.data()); }
    void move(Fingers f) { glview->handleTouchesMove(f.count(), f.ids.data(), f.xs.data(), f.ys.data()); }
    void end(Fingers f) { glview->handleTouchesEnd(f.count(), f.ids.data(), f.xs.data(), f.ys.data()); }
};

TEST_F(TouchTest, LocationsAreMappedThroughTheViewport) {
    begin(Fingers().add(100, 568, 320));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, EventTouch::EventCode::BEGAN);
    ASSERT_EQ(events[0].touches.size(), 1u);
    // Listeners see the slot number, 0 for the first finger, not the platform id 100.
    EXPECT_EQ(events[0].touches[0].id, 0);
    // The frame's centre maps to the design's centre: 568 / 1.18333 = 480, and (320 + 58.667) /
    // 1.18333 = 320.
    EXPECT_NEAR(events[0].touches[0].location.x, 480, 0.01f);
    EXPECT_NEAR(events[0].touches[0].location.y, (320 + 58.667f) / 1.18333f, 0.01f);
    move(Fingers().add(100, 0, 0));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].code, EventTouch::EventCode::MOVED);
    // The frame's top edge lies about 49.577 units inside the design area, because NO_BORDER cuts
    // off that much above it.
    EXPECT_NEAR(events[1].touches[0].location.y, 58.667f / 1.18333f, 0.01f);
    end(Fingers().add(100, 0, 0));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].code, EventTouch::EventCode::ENDED);
}

TEST_F(TouchTest, SixFingersGiveFiveTouchesAndTheSixthIsIgnoredForLife) {
    Fingers six;
    for (int i = 0; i < 6; ++i) six.add(100 + i, 10.0f * i, 10);
    begin(six);
    ASSERT_EQ(events.size(), 1u);
    // The fingers arrive as one event, and only the first five get a slot.
    ASSERT_EQ(events[0].touches.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(events[0].touches[i].id, i);

    move(Fingers().add(105, 1, 1));
    end(Fingers().add(105, 1, 1));
    EXPECT_EQ(events.size(), 1u);  // the sixth finger's moves and end are skipped
}

TEST_F(TouchTest, LiftedFingerFreesItsSlotForTheNextNewFinger) {
    begin(Fingers().add(100, 1, 1).add(101, 2, 2).add(102, 3, 3));
    end(Fingers().add(101, 2, 2));
    events.clear();
    begin(Fingers().add(200 - 97, 4, 4));  // a new platform id (103)
    ASSERT_EQ(events.size(), 1u);
    // Finger 101 had slot 1, and the new finger takes that slot instead of the unused slot 3.
    EXPECT_EQ(events[0].touches[0].id, 1);
}

TEST_F(TouchTest, BeginWithOnlyKnownIdsDispatchesNothing) {
    begin(Fingers().add(100, 1, 1).add(101, 2, 2));
    events.clear();
    // The order and positions differ from the first call, but both ids already hold slots, so
    // neither counts as a new touch.
    begin(Fingers().add(101, 5, 5).add(100, 6, 6));
    EXPECT_TRUE(events.empty());
    move(Fingers().add(999, 1, 1));  // unknown ids: nothing either
    EXPECT_TRUE(events.empty());
}

TEST_F(TouchTest, EndedTouchesStayValidForListenersThatKeepThem) {
    Touch* kept = nullptr;
    listener->onTouchesEnded = [&](const std::vector<Touch*>& touches, Event*) {
        kept = touches[0];
        // The pointer outlives the callback only because of this reference; the release() at the
        // end of the test balances it.
        kept->retain();
    };
    begin(Fingers().add(100, 50, 60));
    end(Fingers().add(100, 70, 80));
    ASSERT_NE(kept, nullptr);
    // A count of 1 shows that the view has dropped its own reference and the test holds the last
    // one.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_NEAR(kept->getLocationInView().x, 70 / 1.18333f, 0.01f);
    kept->release();
}

}  // namespace
}  // namespace stage
