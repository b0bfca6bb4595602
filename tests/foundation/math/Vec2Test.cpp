/*
 * Exercises a two-component float vector through its constants, arithmetic, normalising, tolerant
 * comparison, rotation and line intersection. The tests share no state, so each builds its own
 * values and can run alone or in any order. Where there are several inputs, a table of cases is
 * walked by one loop, and a new case is one more row. Rounded results are compared within a
 * tolerance, while a few checks go down to the sign or the bits of a float.
 */
#include "stage/foundation/math/Vec2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace stage {
namespace {

// Compares representations, not values: 0.0f and -0.0f are equal under == but differ here, so this
// catches a change that == would let through.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

TEST(Vec2Test, ConstantsAndConstruction) {
    EXPECT_EQ(Vec2(), Vec2(0, 0));
    EXPECT_EQ(Vec2::ZERO, Vec2(0, 0));
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE, Vec2(0.5f, 0.5f));
    EXPECT_EQ(Vec2::ANCHOR_BOTTOM_LEFT, Vec2(0, 0));
    EXPECT_EQ(Vec2::ANCHOR_TOP_LEFT, Vec2(0, 1));
    Vec2 v;
    v.setPoint(3, -4);
    EXPECT_EQ(v, Vec2(3, -4));
}

TEST(Vec2Test, InPlaceArithmetic) {
    Vec2 v(1, 2);
    v.add(Vec2(3, 4));
    EXPECT_EQ(v, Vec2(4, 6));
    v.subtract(Vec2(1, 1));
    EXPECT_EQ(v, Vec2(3, 5));
    v.scale(2);
    EXPECT_EQ(v, Vec2(6, 10));
    Vec2 zero;
    zero.negate();
    // The sign bit has to be read directly, because -0 == 0 holds and an ordinary comparison would
    // pass without any negation.
    EXPECT_TRUE(std::signbit(zero.x) && std::signbit(zero.y)) << "negating 0 gives -0";
    EXPECT_FLOAT_EQ(Vec2(3, 4).dot(Vec2(2, -1)), 2.0f);
    EXPECT_FLOAT_EQ(Vec2(3, 4).lengthSquared(), 25.0f);
    EXPECT_FLOAT_EQ(Vec2(3, 4).length(), 5.0f);
    EXPECT_FLOAT_EQ(Vec2(1, 1).distance(Vec2(4, 5)), 5.0f);
    // The product binds first: (3, 4) * 2 is (6, 8), adding (1, 2) gives (7, 10), and taking off
    // (1, 1) leaves (6, 9).
    EXPECT_EQ(Vec2(1, 2) + Vec2(3, 4) * 2.0f - Vec2(1, 1), Vec2(6, 9));
}

TEST(Vec2Test, Normalize) {
    struct Case { Vec2 in; Vec2 out; };
    const Case cases[] = {
        {Vec2(3, 4), Vec2(0.6f, 0.8f)},
        {Vec2(0, -2), Vec2(0, -1)},
        {Vec2(0, 0), Vec2(0, 0)},               // no division by zero
        {Vec2(1e-38f, 0), Vec2(1e-38f, 0)},     // length below the tolerance: unchanged
    };
    for (const Case& c : cases) {
        Vec2 v = c.in;
        v.normalize();
        EXPECT_NEAR(v.x, c.out.x, 1e-6f) << c.in.x << "," << c.in.y;
        EXPECT_NEAR(v.y, c.out.y, 1e-6f) << c.in.x << "," << c.in.y;
        Vec2 copy = c.in;
        EXPECT_TRUE(copy.getNormalized() == v);
        EXPECT_EQ(copy, c.in) << "getNormalized leaves the receiver alone";
    }
    // A vector whose squared length is exactly 1 keeps its bits.
    Vec2 unit(0.6f, 0.8f);
    // The squares of the rounded 0.6f and 0.8f need not add up to exactly 1, and only an exact 1
    // promises unchanged bits, so the check is skipped otherwise. The axis vector below has an
    // exact length and is checked unconditionally.
    if (unit.x * unit.x + unit.y * unit.y == 1.0f) {
        Vec2 n = unit;
        n.normalize();
        EXPECT_TRUE(sameBits(n.x, unit.x) && sameBits(n.y, unit.y));
    }
    Vec2 axis(0, 1);
    axis.normalize();
    EXPECT_TRUE(sameBits(axis.x, 0.0f) && sameBits(axis.y, 1.0f));
}

// The cases bracket the tolerance between 1e-7 and 2e-7. They offset x upwards and y downwards, so
// a comparison that forgot one component or the absolute value of the difference would fail.
TEST(Vec2Test, EqualsUsesStrictEpsilon) {
    struct Case { Vec2 a; Vec2 b; bool equal; };
    const Case cases[] = {
        {Vec2(0, 0), Vec2(1e-7f, 0), true},
        {Vec2(0, 0), Vec2(2e-7f, 0), false},
        {Vec2(0, 0), Vec2(0, -1e-7f), true},
        {Vec2(0, 0), Vec2(0, -2e-7f), false},
        {Vec2(5, 5), Vec2(5, 5), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.b.x << "," << c.b.y;
    }
}

TEST(Vec2Test, RotateByAngle) {
    const float halfPi = 1.5707963f;
    struct Case { Vec2 p; Vec2 pivot; float angle; Vec2 out; };
    // The offset from the pivot is what turns: (2, 1) about (1, 1) has offset (1, 0), which a
    // quarter turn makes (0, 1), giving (1, 2) once the pivot is added back. A half turn makes it
    // (-1, 0), giving (0, 1).
    const Case cases[] = {
        {Vec2(1, 0), Vec2(0, 0), halfPi, Vec2(0, 1)},            // counter-clockwise
        {Vec2(2, 1), Vec2(1, 1), halfPi, Vec2(1, 2)},            // about a pivot
        {Vec2(2, 1), Vec2(1, 1), 2 * halfPi, Vec2(0, 1)},
        {Vec2(5, 7), Vec2(1, 1), 0.0f, Vec2(5, 7)},
    };
    for (const Case& c : cases) {
        const Vec2 before = c.p;
        const Vec2 r = c.p.rotateByAngle(c.pivot, c.angle);
        EXPECT_NEAR(r.x, c.out.x, 1e-6f);
        EXPECT_NEAR(r.y, c.out.y, 1e-6f);
        EXPECT_EQ(c.p, before);
    }
}

TEST(Vec2Test, LineIntersect) {
    float s = 42, t = 43;
    EXPECT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(2, 0), Vec2(1, -1), Vec2(1, 1), &s, &t));
    // s is the fraction of the way from A to B, and t from C to D: both 0.5 lead to the crossing
    // at (1, 0).
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);

    // Lines, not segments: the hit may lie outside both.
    EXPECT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(1, 0), Vec2(3, 1), Vec2(3, 2), &s, &t));
    // Both parameters reach the same point (3, 0): three times (1, 0) from the origin, and one
    // step of (0, 1) back from (3, 1).
    EXPECT_FLOAT_EQ(s, 3.0f);
    EXPECT_FLOAT_EQ(t, -1.0f);

    // Null outputs are allowed.
    EXPECT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(2, 0), Vec2(1, -1), Vec2(1, 1)));

    struct Failure { Vec2 a, b, c, d; const char* why; };
    const Failure failures[] = {
        {Vec2(1, 1), Vec2(1, 1), Vec2(0, 0), Vec2(0, 1), "A = B"},
        {Vec2(0, 0), Vec2(0, 1), Vec2(2, 2), Vec2(2, 2), "C = D"},
        {Vec2(0, 0), Vec2(1, 1), Vec2(0, 1), Vec2(1, 2), "parallel"},
        {Vec2(0, 0), Vec2(1, 1), Vec2(2, 2), Vec2(3, 3), "coincident"},
    };
    for (const Failure& f : failures) {
        // Fresh marker values for each case show that a failed call leaves both outputs untouched,
        // and keep a stray write in one case from being blamed on the next.
        s = 42;
        t = 43;
        EXPECT_FALSE(Vec2::isLineIntersect(f.a, f.b, f.c, f.d, &s, &t)) << f.why;
        EXPECT_EQ(s, 42) << f.why;
        EXPECT_EQ(t, 43) << f.why;
    }
}

}  // namespace
}  // namespace stage
