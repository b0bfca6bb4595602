/*
 * Exercises the three-component vector's setters, products and normalising, then the construction
 * and size of the four-component one. The expected values are mostly small whole numbers, so they
 * can be compared exactly.
 */
#include "stage/foundation/math/Vec3.h"
#include "stage/foundation/math/Vec4.h"

#include <gtest/gtest.h>

namespace stage {
namespace {

TEST(Vec3Test, ConstantsAndSetters) {
    EXPECT_EQ(Vec3(), Vec3(0, 0, 0));
    EXPECT_EQ(Vec3::ZERO, Vec3(0, 0, 0));
    EXPECT_EQ(Vec3::ONE, Vec3(1, 1, 1));
    // The extra 99 must be ignored, since set takes three floats from the array.
    const float array[] = {1, 2, 3, 99};
    Vec3 v;
    v.set(array);
    EXPECT_EQ(v, Vec3(1, 2, 3));
    v.add(Vec3(1, 1, 1));
    EXPECT_EQ(v, Vec3(2, 3, 4));
    v.scale(0.5f);
    EXPECT_EQ(v, Vec3(1, 1.5f, 2));
}

TEST(Vec3Test, DotCrossSubtract) {
    EXPECT_FLOAT_EQ(Vec3::dot(Vec3(1, 2, 3), Vec3(4, -5, 6)), 12.0f);
    struct Case { Vec3 a, b, cross; };
    const Case cases[] = {
        {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)},
        {Vec3(0, 1, 0), Vec3(1, 0, 0), Vec3(0, 0, -1)},
        {Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(-3, 6, -3)},
        {Vec3(2, 2, 2), Vec3(1, 1, 1), Vec3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        Vec3 out;
        Vec3::cross(c.a, c.b, &out);
        EXPECT_EQ(out, c.cross);
        // Writing the result over an operand works only if no component is stored before the
        // others are computed. For (1, 2, 3) and (4, 5, 6), y is 3 * 4 - 1 * 6 = 6, but with x
        // already replaced by -3 it would come out as 30.
        Vec3 aliased = c.a;
        Vec3::cross(aliased, c.b, &aliased);
        EXPECT_EQ(aliased, c.cross) << "dst may be an operand";
    }
    Vec3 d;
    Vec3::subtract(Vec3(5, 5, 5), Vec3(1, 2, 3), &d);
    EXPECT_EQ(d, Vec3(4, 3, 2));
}

TEST(Vec3Test, Normalize) {
    Vec3 v(0, 3, 4);
    v.normalize();
    EXPECT_NEAR(v.x, 0.0f, 1e-7f);
    EXPECT_NEAR(v.y, 0.6f, 1e-6f);
    EXPECT_NEAR(v.z, 0.8f, 1e-6f);
    Vec3 zero;
    zero.normalize();
    EXPECT_EQ(zero, Vec3::ZERO);
    Vec3 unit(0, 0, -1);
    unit.normalize();
    EXPECT_EQ(unit, Vec3(0, 0, -1));
}

TEST(Vec4Test, Construction) {
    EXPECT_EQ(Vec4(), Vec4(0, 0, 0, 0));
    Vec4 v;
    v.set(1, 2, 3, 4);
    EXPECT_EQ(v, Vec4(1, 2, 3, 4));
    // Checked at compile time: padding or a virtual table pointer would make the type larger than
    // its four floats and stop the build.
    static_assert(sizeof(Vec4) == 16, "four packed floats");
}

}  // namespace
}  // namespace stage
