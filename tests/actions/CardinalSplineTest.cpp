/*
 * Checks the spline actions and the point list they run on. Expected positions come from a
 * separate formula, hermite(), evaluated in double precision, so the float code is not compared
 * with itself. Most tests start an action on a node and call update() with a chosen progress
 * between 0 and 1; a few go through the action manager, where frame times and outside moves
 * matter. An action shares the point list it is given while a clone has its own, which several
 * tests depend on.
 */
#include "ActionTestSupport.h"

#include "stage/actions/CardinalSpline.h"
#include "stage/actions/CatmullRom.h"
#include "stage/actions/PointArray.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace stage::test {
namespace {

using SplineActionsTest = ActionsTest;

// Starts with room for no points and lets the list grow as they are added.
PointArray* pointsOf(std::initializer_list<Vec2> list) {
    PointArray* points = PointArray::create(0);
    for (const Vec2& p : list) points->addControlPoint(p);
    return points;
}

// The cardinal curve as a cubic Hermite segment from p1 to p2 with tangents
// s·(p2 − p0) and s·(p3 − p1), s = (1 − tension) / 2, in double precision.
Vec2 hermite(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, double tension, double t) {
    // A tension of 1 gives s = 0, so the tangents vanish and the segment is a straight line with
    // eased speed. Below -1 or above 1 nothing special happens; s just grows or turns negative.
    const double s = (1 - tension) / 2;
    // At t = 0 just h00 is 1 and the others are 0, which gives p1; at t = 1 the same holds for h01
    // and p2.
    const double h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t;
    const double h01 = -2 * t * t * t + 3 * t * t, h11 = t * t * t - t * t;
    auto axis = [&](double a0, double a1, double a2, double a3) {
        // The narrowing to float comes last, so the reference carries little rounding of its own.
        return static_cast<float>(h00 * a1 + h10 * s * (a2 - a0) + h01 * a2 + h11 * s * (a3 - a1));
    };
    return Vec2(axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y));
}

void expectNear(const Vec2& actual, const Vec2& expected) {
    // The two formulas round differently in float, so positions of up to a few hundred units are
    // compared within a thousandth.
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST_F(SplineActionsTest, PointReadsAreClamped) {
    // The 100 is not a point count: the list still starts empty, and reading it gives zero for
    // whatever index.
    PointArray* points = PointArray::create(100);
    EXPECT_EQ(points->count(), 0);
    EXPECT_EQ(points->getControlPointAtIndex(0), Vec2::ZERO);
    EXPECT_EQ(points->getControlPointAtIndex(-1), Vec2::ZERO);

    points = pointsOf({{1, 2}, {3, 4}, {5, 6}});
    EXPECT_EQ(points->getControlPointAtIndex(-3), Vec2(1, 2));
    EXPECT_EQ(points->getControlPointAtIndex(1), Vec2(3, 4));
    // Index 8 in a list of three is clamped to 2, the last point, just as -3 is clamped to 0.
    EXPECT_EQ(points->getControlPointAtIndex(3 + 5), Vec2(5, 6));

    // Writes outside the list change nothing; an insertion index is clamped.
    Vec2 p(9, 9);
    // Index 3 is the first one past the end of three points, the nearest wrong index there is.
    points->replaceControlPoint(p, 3);
    points->replaceControlPoint(p, -1);
    points->removeControlPointAtIndex(7);
    points->removeControlPointAtIndex(-2);
    EXPECT_EQ(points->count(), 3);
    // 99 is clamped to the end and -4 to the front, so the list grows to 5 with the new point at
    // both ends.
    points->insertControlPoint(p, 99);
    points->insertControlPoint(p, -4);
    ASSERT_EQ(points->count(), 5);
    EXPECT_EQ(points->getControlPointAtIndex(0), Vec2(9, 9));
    EXPECT_EQ(points->getControlPointAtIndex(4), Vec2(9, 9));

    PointArray* reversed = pointsOf({{1, 2}, {3, 4}})->reverse();
    EXPECT_EQ(reversed->getControlPointAtIndex(0), Vec2(3, 4));
    EXPECT_EQ(reversed->getControlPointAtIndex(1), Vec2(1, 2));

    // The list takes over the vector and the point in it; the test deletes neither.
    auto* adopted = new std::vector<Vec2*>{new Vec2(7, 8)};
    points->setControlPoints(adopted);
    EXPECT_EQ(points->count(), 1);
    EXPECT_EQ(points->getControlPointAtIndex(0), Vec2(7, 8));
}

TEST_F(SplineActionsTest, SegmentPointsFollowTheCardinalCurve) {
    const Vec2 p0(0, 0), p1(10, 0), p2(20, 10), p3(30, 0);
    // The negative tension gives s = 0.75, with longer tangents than the other three values.
    for (float tension : {0.0f, 0.5f, 1.0f, -0.5f})
        for (float t : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "tension " << tension << " t " << t);
            expectNear(stCardinalSplineAt(p0, p1, p2, p3, tension, t), hermite(p0, p1, p2, p3, tension, t));
        }
    // The ends are compared without a tolerance: neighbouring segments share a point, and an
    // inexact end would show as a small jump.
    EXPECT_EQ(stCardinalSplineAt(p0, p1, p2, p3, 0.3f, 0), p1);
    EXPECT_EQ(stCardinalSplineAt(p0, p1, p2, p3, 0.3f, 1), p2);
}

// Five points: each segment takes a quarter of the duration; the ends repeat the end points.
TEST_F(SplineActionsTest, ToPositionsAtChosenTimes) {
    const Vec2 p[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {50, 50}};
    struct Case {
        float t;
        int segment;  // the segment's first point
        float lt;
    };
    // Progress times four segments gives the segment and the place in it: 0.3 × 4 = 1.2 is segment
    // 1 at 0.2. At 1 the segment is 4, where the four clamped points are all the last one, so the
    // curve gives that point.
    const Case cases[] = {{0, 0, 0}, {0.1f, 0, 0.4f}, {0.3f, 1, 0.2f}, {0.6f, 2, 0.4f}, {0.9f, 3, 0.6f}, {1, 4, 1}};
    auto at = [&p](int i) { return p[i < 0 ? 0 : (i > 4 ? 4 : i)]; };
    for (float tension : {0.2f, 1.0f}) {
        CardinalSplineTo* spline = CardinalSplineTo::create(2, pointsOf({p[0], p[1], p[2], p[3], p[4]}), tension);
        ASSERT_NE(spline, nullptr);
        Node* target = node();
        // A start away from the path shows that the absolute kind ignores it: the update at 0 must
        // already put the target on the first point.
        target->setPosition(Vec2(-40, 70));
        spline->startWithTarget(target);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "tension " << tension << " t " << c.t);
            spline->update(c.t);
            const int i = c.segment;
            expectNear(target->getPosition(), hermite(at(i - 1), at(i), at(i + 1), at(i + 2), tension, c.lt));
        }
    }
}

TEST_F(SplineActionsTest, ByPathsStartWhereTheTargetStands) {
    for (bool catmullRom : {false, true}) {
        SCOPED_TRACE(catmullRom);
        PointArray* points = pointsOf({{0, 0}, {10, 0}, {10, 10}});
        CardinalSplineBy* spline =
            catmullRom ? CatmullRomBy::create(1, points) : CardinalSplineBy::create(1, points, 0.5f);
        ASSERT_NE(spline, nullptr);
        Node* target = node();
        target->setPosition(Vec2(100, 200));
        spline->startWithTarget(target);
        spline->update(0);
        EXPECT_EQ(target->getPosition(), Vec2(100, 200));
        spline->update(0.75f);
        // Three points make two segments, so 0.75 × 2 = 1.5 is the middle of the second, whose
        // missing fourth point repeats the last. Both kinds are held to the curve of tension 0.5,
        // which is therefore the Catmull-Rom one here.
        expectNear(target->getPosition(),
                   Vec2(100, 200) + hermite({0, 0}, {10, 0}, {10, 10}, {10, 10}, 0.5, 0.5));
        spline->update(1);
        EXPECT_EQ(target->getPosition(), Vec2(110, 210));
    }
}

// The way back over (0, 0), (10, 0), (10, 10) is (0, 0), (0, -10), (-10, -10): started where
// the forward path ends, it passes the same points and ends where that one started.
TEST_F(SplineActionsTest, TheReverseOfAByPathRetracesIt) {
    PointArray* points = pointsOf({{0, 0}, {10, 0}, {10, 10}});
    // Both actions share one point list, so a reverse that changed it would spoil the second round
    // and the checks at the end.
    CardinalSplineBy* forwards[] = {CardinalSplineBy::create(2, points, 0.3f), CatmullRomBy::create(2, points)};
    for (CardinalSplineBy* forward : forwards) {
        CardinalSplineBy* back = forward->reverse();
        ASSERT_NE(back, nullptr);
        EXPECT_FLOAT_EQ(back->getDuration(), 2);
        // The points are taken in reverse order, (10, 10), (10, 0), (0, 0), and each has (10, 10)
        // subtracted, so that the way back starts at zero.
        PointArray* wayBack = back->getPoints();
        ASSERT_EQ(wayBack->count(), 3);
        EXPECT_EQ(wayBack->getControlPointAtIndex(0), Vec2(0, 0));
        EXPECT_EQ(wayBack->getControlPointAtIndex(1), Vec2(0, -10));
        EXPECT_EQ(wayBack->getControlPointAtIndex(2), Vec2(-10, -10));

        Node* target = node();
        target->setPosition(Vec2(5, 5));
        forward->startWithTarget(target);
        forward->update(1);
        back->startWithTarget(target);
        back->update(0.5f);
        // The forward path ended at (15, 15). Half of two segments is the second point of the way
        // back, (0, -10), which gives (15, 5).
        EXPECT_EQ(target->getPosition(), Vec2(15, 5));  // the middle point
        back->update(1);
        EXPECT_EQ(target->getPosition(), Vec2(5, 5));
    }
    // The absolute kinds reverse the order of the same points.
    PointArray* toBack = CatmullRomTo::create(1, points)->reverse()->getPoints();
    EXPECT_EQ(toBack->getControlPointAtIndex(0), Vec2(10, 10));
    EXPECT_EQ(toBack->getControlPointAtIndex(2), Vec2(0, 0));
    EXPECT_EQ(points->getControlPointAtIndex(0), Vec2(0, 0));  // the original is untouched
}

// A move made from outside once shifts the rest of the path, also in updates that see no
// new move.
TEST_F(SplineActionsTest, AnOutsideMoveIsKept) {
    Node* target = node();
    manager->addAction(CardinalSplineTo::create(1, pointsOf({{0, 0}, {100, 0}}), 1), target, false);
    tick(0);
    tick(0.25f);
    const Vec2 before = target->getPosition();
    // The move falls between two ticks, so the action can notice it only by comparing the position
    // with the one it set last.
    target->setPosition(before + Vec2(0, 50));
    tick(0.25f);
    // With tension 1 the path is straight and at half time stands at 50, so the target belongs at
    // (50, 50).
    expectNear(target->getPosition(), hermite({0, 0}, {0, 0}, {100, 0}, {100, 0}, 1, 0.5) + Vec2(0, 50));
    tick(0.25f);
    expectNear(target->getPosition(), hermite({0, 0}, {0, 0}, {100, 0}, {100, 0}, 1, 0.75) + Vec2(0, 50));
    tick(0.25f);
    expectNear(target->getPosition(), Vec2(100, 50));
}

TEST_F(SplineActionsTest, ClonesCopyThePoints) {
    PointArray* points = pointsOf({{0, 0}, {10, 0}});
    CardinalSplineTo* spline = CardinalSplineTo::create(3, points, 0.1f);
    EXPECT_EQ(spline->getPoints(), points);  // shared, not copied
    CardinalSplineTo* copy = spline->clone();
    Vec2 moved(99, 99);
    // The point is changed after the cloning, so a clone that still shared the list would now read
    // (99, 99).
    points->replaceControlPoint(moved, 1);
    EXPECT_EQ(copy->getPoints()->getControlPointAtIndex(1), Vec2(10, 0));
    EXPECT_FLOAT_EQ(copy->getDuration(), 3);
    // The casts check that a clone keeps its own class instead of becoming a plain cardinal
    // spline.
    EXPECT_NE(dynamic_cast<CatmullRomTo*>(CatmullRomTo::create(1, points)->clone()), nullptr);
    EXPECT_NE(dynamic_cast<CatmullRomBy*>(CatmullRomBy::create(1, points)->clone()), nullptr);
}

TEST_F(SplineActionsTest, BadInputIsRefusedOrHarmless) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // No list, an empty one and a single point are refused alike, since a segment needs two
    // points.
    for (PointArray* few : {static_cast<PointArray*>(nullptr), PointArray::create(0), pointsOf({{1, 1}})}) {
        EXPECT_EQ(CardinalSplineTo::create(1, few, 0.5f), nullptr);
        EXPECT_EQ(CardinalSplineBy::create(1, few, 0.5f), nullptr);
        EXPECT_EQ(CatmullRomTo::create(1, few), nullptr);
        EXPECT_EQ(CatmullRomBy::create(1, few), nullptr);
    }
    PointArray* two = pointsOf({{0, 0}, {10, 0}});
    EXPECT_EQ(CardinalSplineTo::create(1, two, nan), nullptr);
    EXPECT_EQ(CardinalSplineBy::create(1, two, std::numeric_limits<float>::infinity()), nullptr);

    // Points removed after the creation: the action stands still.
    PointArray* shrinking = pointsOf({{0, 0}, {10, 0}});
    CardinalSplineTo* spline = CardinalSplineTo::create(1, shrinking, 0.5f);
    // The list is shared, so its owner can shrink it below two points after the check at creation
    // has passed.
    shrinking->removeControlPointAtIndex(1);
    Node* target = node();
    target->setPosition(Vec2(3, 4));
    spline->startWithTarget(target);
    spline->update(0.5f);
    EXPECT_EQ(target->getPosition(), Vec2(3, 4));

    // Times that are not a number are skipped; far-off times stay finite.
    CatmullRomTo* path = CatmullRomTo::create(1, pointsOf({{0, 0}, {10, 0}, {10, 10}}));
    path->startWithTarget(target);
    path->update(nan);
    EXPECT_EQ(target->getPosition(), Vec2(3, 4));
    for (float t : {-1e30f, 1e30f, std::numeric_limits<float>::infinity()}) {
        path->update(t);
        // The exact position is left open for such times; a target must just not end up at an
        // infinite or undefined place.
        EXPECT_TRUE(std::isfinite(target->getPosition().x) && std::isfinite(target->getPosition().y)) << t;
    }

    // A duration of 0 ends on the last point in the second step; one that is not a number
    // would never end.
    EXPECT_EQ(CatmullRomBy::create(nan, two), nullptr);
    Node* runner = node();
    manager->addAction(CatmullRomTo::create(0, pointsOf({{0, 0}, {10, 0}, {10, 10}})), runner, false);
    // The action is expected to survive the tick of 0 and to finish in the next, after which the
    // manager has dropped it.
    tick(0);
    tick(0.01f);
    EXPECT_EQ(runner->getPosition(), Vec2(10, 10));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(runner), 0);
}

}  // namespace
}  // namespace stage::test
