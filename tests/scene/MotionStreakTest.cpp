/*
 * Checks the ribbon a MotionStreak leaves behind its head, from the two geometry helpers up to the
 * drawn pixels. A test that needs points sets a head position and then calls update, which records
 * the point and ages the ones recorded before it. The results are read from the streak's point,
 * vertex and colour arrays, from the GL calls seen by a GLRecorder, or from pixels after drawOn.
 */
#include "stage/scene/MotionStreak.h"
#include "stage/scene/Vertex.h"
#include "support/gl/GLRecorder.h"
#include "DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace stage::test {
namespace {

const Color3B kWhite(255, 255, 255);

class MotionStreakTest : public DrawingTest {
protected:
    // Moves the head along y = 8 from x = 1 to 15, two points a frame.
    static void sweepAcross(MotionStreak* s) {
        // Eight positions, each followed by its own update, so a sweep ages its first point by
        // 7/60 s. The 2-unit steps must stay above the streak's minimum segment for every position
        // to be recorded.
        for (int x = 1; x <= 15; x += 2) {
            s->setPosition(Vec2(static_cast<float>(x), 8));
            s->update(1 / 60.0f);
        }
    }

    MotionStreak* streak(float fade, float minSeg = -1, float stroke = 4) {
        return MotionStreak::create(fade, minSeg, stroke, kWhite, solid(2, 2, Color4B(255, 255, 255, 255)));
    }
};

TEST(VertexLineTest, StripVerticesAndIntersections) {
    const Vec2 points[2] = {Vec2(0, 0), Vec2(10, 0)};
    Vec2 vertices[4];
    // Each point gives two vertices, half the stroke to either side: a stroke of 2 puts them at y
    // -1 and 1.
    stVertexLineToPolygon(points, 2, vertices, 0, 2);
    EXPECT_EQ(vertices[0], Vec2(0, -1));
    EXPECT_EQ(vertices[1], Vec2(0, 1));
    EXPECT_EQ(vertices[2], Vec2(10, -1));
    EXPECT_EQ(vertices[3], Vec2(10, 1));

    float s = -1;
    // The segments cross at (1, 0), halfway along both, hence 0.5.
    EXPECT_TRUE(stVertexLineIntersect(0, 0, 2, 0, 1, -1, 1, 1, &s));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FALSE(stVertexLineIntersect(0, 0, 2, 0, 0, 1, 2, 1, &s));  // parallel
    EXPECT_FALSE(stVertexLineIntersect(1, 1, 1, 1, 0, 1, 2, 1, &s));  // A = B

    // A turn back on itself is untwisted: the pairs keep their sides along the strip.
    const Vec2 zigzag[3] = {Vec2(0, 0), Vec2(10, 0), Vec2(0, 1)};
    Vec2 strip[6];
    stVertexLineToPolygon(zigzag, 2, strip, 0, 3);
    // Three points make two quads. The lines tested are a quad's diagonals, 2i to 2i+3 and 2i+1 to
    // 2i+2; they stop crossing inside it if one pair has its two vertices swapped.
    for (int i = 0; i < 2; ++i) {
        float t = 0;
        const bool crosses = stVertexLineIntersect(strip[2 * i].x, strip[2 * i].y, strip[2 * i + 3].x,
                                                   strip[2 * i + 3].y, strip[2 * i + 1].x, strip[2 * i + 1].y,
                                                   strip[2 * i + 2].x, strip[2 * i + 2].y, &t);
        EXPECT_TRUE(crosses && t >= 0 && t <= 1) << i;
    }
}

TEST_F(MotionStreakTest, CapacityMinimumSegmentAndBadFades) {
    // Both capacities fit 60 points per second of fade plus 2: 30 + 2 and 60 + 2.
    EXPECT_EQ(streak(0.5f)->getMaxPoints(), 32u);
    EXPECT_EQ(streak(1.0f)->getMaxPoints(), 62u);
    EXPECT_FLOAT_EQ(streak(1.0f, -1, 10)->getMinSegment(), 4.0f);
    // NaN fails every ordinary comparison, so a plain "not above zero" check is not enough to
    // refuse it. At 60 points a second, 1e9 would need about 6e10 points, more than 32 bits can
    // count.
    for (float fade : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1e9f})
        EXPECT_EQ(streak(fade), nullptr) << fade;

    MotionStreak* s = streak(1.0f);
    s->setOpacity(100);
    EXPECT_EQ(s->getOpacity(), 0);
    s->setPosition(Vec2(5, 6));
    EXPECT_EQ(s->getPosition(), Vec2(5, 6));
    EXPECT_EQ(s->Node::getPosition(), Vec2::ZERO);  // the node itself stays put
}

TEST_F(MotionStreakTest, AStillHeadRecordsOnePointAndDrawsNothing) {
    MotionStreak* s = streak(1.0f);
    s->update(1 / 60.0f);
    EXPECT_EQ(s->getPointCount(), 0u);  // no position yet
    s->setPosition(Vec2(8, 8));
    // The head has not moved since the first of these updates, so the other four add nothing, and
    // a single point makes no strip.
    for (int i = 0; i < 5; ++i) s->update(1 / 60.0f);
    EXPECT_EQ(s->getPointCount(), 1u);
    GLRecorder recorder;
    drawOn(s);
    EXPECT_EQ(recorder.count("glDrawArrays"), 0u);
}

TEST_F(MotionStreakTest, FollowsAMovingHeadAndFades) {
    MotionStreak* s = streak(0.5f, 1, 6);
    sweepAcross(s);
    EXPECT_EQ(s->getPointCount(), 8u);
    // Oldest first: positions in order, alphas rising towards the head.
    EXPECT_EQ(s->getPoints()[0], Vec2(1, 8));
    EXPECT_EQ(s->getPoints()[7], Vec2(15, 8));
    // A point owns 8 colour bytes, two vertices of RGBA, so 7 * 8 + 3 is the alpha of the newest
    // point's first vertex.
    EXPECT_LT(s->getColors()[3], s->getColors()[7 * 8 + 3]);
    EXPECT_EQ(s->getColors()[7 * 8 + 3], 255);

    GLRecorder recorder;
    drawOn(s);
    // Eight points with two vertices each give the count of 16.
    EXPECT_EQ(recorder.named("glDrawArrays").at(0).args, (std::vector<double>{GL_TRIANGLE_STRIP, 0, 16}));
    const Pixel head = readPixel(14, 8);
    const Pixel tail = readPixel(2, 8);
    EXPECT_GT(head[0], 200);
    EXPECT_GT(tail[0], 0);
    EXPECT_LT(tail[0], head[0]);
    EXPECT_TRUE(PixelNear(readPixel(8, 1), {0, 0, 0, 0}));  // outside the 6-wide ribbon

    // Once the fade time has passed every point is gone and nothing draws.
    s->update(0.6f);
    EXPECT_EQ(s->getPointCount(), 1u);  // only the head, recorded again
    drawOn(s);
    EXPECT_EQ(countNear({0, 0, 0, 0}, 0), 16 * 16);
}

TEST_F(MotionStreakTest, AgedPointsLeaveAndTheRestKeepTheirOrder) {
    MotionStreak* s = streak(1.0f, 1, 2);
    s->setPosition(Vec2(0, 0));
    s->update(0.1f);
    s->setPosition(Vec2(5, 0));
    // The time given to an update does not age the point it records: (5, 0) starts fresh here and
    // loses half its fade only in the next call.
    s->update(0.5f);
    s->setPosition(Vec2(10, 0));
    s->update(0.5f);  // the first point has aged a whole fade: removed
    ASSERT_EQ(s->getPointCount(), 2u);
    EXPECT_EQ(s->getPoints()[0], Vec2(5, 0));
    EXPECT_EQ(s->getPoints()[1], Vec2(10, 0));
    EXPECT_EQ(s->getColors()[3], static_cast<uint8_t>(0.5f * 255.0f));
    EXPECT_EQ(s->getVertices()[0], Vec2(5, -1));  // the strip moved down with its point
    s->reset();
    EXPECT_EQ(s->getPointCount(), 0u);
}

TEST_F(MotionStreakTest, WithoutATextureNothingIsDrawn) {
    MotionStreak* s = MotionStreak::create(1.0f, 1, 4, kWhite, static_cast<Texture2D*>(nullptr));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(MotionStreak::create(1.0f, 1, 4, kWhite, std::string("no-such-image.png"))->getTexture(), nullptr);
    sweepAcross(s);
    // More than one point is there to draw, so the missing draw call below comes from the missing
    // texture.
    EXPECT_GT(s->getPointCount(), 1u);
    GLRecorder recorder;
    drawOn(s);
    EXPECT_EQ(recorder.count("glDrawArrays"), 0u);
}

TEST_F(MotionStreakTest, TintKeepsTheAlphas) {
    MotionStreak* s = streak(1.0f, 1, 2);
    s->setPosition(Vec2(0, 0));
    s->update(0.5f);
    s->setPosition(Vec2(5, 0));
    s->update(0.1f);
    s->tintWithColor(Color3B(10, 20, 30));
    EXPECT_EQ(s->getColors()[0], 10);
    EXPECT_EQ(s->getColors()[2], 30);
    // Only the second update ages the first point: 1 - 0.1 leaves 0.9, and 229.5 truncates to 229.
    EXPECT_EQ(s->getColors()[3], static_cast<uint8_t>(0.9f * 255.0f));
}

}  // namespace
}  // namespace stage::test
