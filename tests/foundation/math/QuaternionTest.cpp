#include "stage/foundation/math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace stage {
namespace {

TEST(QuaternionTest, ConstructionAndConstants) {
    EXPECT_EQ(Quaternion(), Quaternion(0, 0, 0, 1));
    EXPECT_EQ(Quaternion::identity(), Quaternion(0, 0, 0, 1));
    EXPECT_EQ(Quaternion::zero(), Quaternion(0, 0, 0, 0));
    EXPECT_EQ(&Quaternion::identity(), &Quaternion::identity()) << "one shared constant";
    float raw[] = {1, 2, 3, 4};
    EXPECT_EQ(Quaternion(raw), Quaternion(1, 2, 3, 4));
    Quaternion q;
    q.set(raw);
    EXPECT_EQ(q, Quaternion(1, 2, 3, 4));
    EXPECT_TRUE(Quaternion::zero().isZero());
    EXPECT_FALSE(Quaternion::identity().isZero());
    EXPECT_FALSE(Quaternion(1e-30f, 0, 0, 0).isZero());
}

TEST(QuaternionTest, SlerpEndsAreExact) {
    const Quaternion q1(0.1f, 0.2f, 0.3f, 0.9273618f);
    const Quaternion q2(0, 0, 0.70710677f, 0.70710677f);
    Quaternion out;
    Quaternion::slerp(q1, q2, 0.0f, &out);
    EXPECT_EQ(out, q1);
    Quaternion::slerp(q1, q2, 1.0f, &out);
    EXPECT_EQ(out, q2);
    // Equal inputs come back as they are, even when not of unit length.
    const Quaternion longer(0, 0, 0, 2);
    Quaternion::slerp(longer, longer, 0.3f, &out);
    EXPECT_EQ(out, longer);
}

TEST(QuaternionTest, SlerpHalfway) {
    const float s45 = std::sin(0.78539816f), c45 = std::cos(0.78539816f);
    Quaternion out;
    Quaternion::slerp(Quaternion(0, 0, 0, 1), Quaternion(0, 0, s45, c45), 0.5f, &out);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    EXPECT_NEAR(out.z, 0.3826834f, 1e-6f);
    EXPECT_NEAR(out.w, 0.9238795f, 1e-6f);

    float x, y, z, w;
    Quaternion::slerp(0, 0, 0, 1, 0, 0, s45, c45, 0.5f, &x, &y, &z, &w);
    EXPECT_EQ(x, out.x);
    EXPECT_EQ(y, out.y);
    EXPECT_EQ(z, out.z);
    EXPECT_EQ(w, out.w);
}

TEST(QuaternionTest, SlerpFollowsTheArc) {
    // Rotations about z from 0 to 'angle': at t the result is the rotation by t * angle.
    struct Case { float angle; float t; };
    const Case cases[] = {
        {1.0f, 0.25f}, {1.0f, 0.75f}, {2.0f, 0.1f}, {2.0f, 0.5f}, {3.0f, 0.3f}, {0.01f, 0.6f},
    };
    for (const Case& c : cases) {
        const Quaternion to(0, 0, std::sin(c.angle / 2), std::cos(c.angle / 2));
        Quaternion out;
        Quaternion::slerp(Quaternion::identity(), to, c.t, &out);
        const float half = c.angle * c.t / 2;
        EXPECT_NEAR(out.z, std::sin(half), 2e-4f) << c.angle << " at " << c.t;
        EXPECT_NEAR(out.w, std::cos(half), 2e-4f) << c.angle << " at " << c.t;
        EXPECT_NEAR(out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w, 1.0f, 1e-3f);
    }
}

TEST(QuaternionTest, SlerpTakesTheShorterWay) {
    // (0, 0, -h, -h) is the same 90-degree turn as (0, 0, h, h). Halfway along the shorter
    // arc is the 45-degree turn, here with the sign of q2.
    const float h = std::sqrt(0.5f);
    Quaternion out;
    Quaternion::slerp(Quaternion(0, 0, 0, 1), Quaternion(0, 0, -h, -h), 0.5f, &out);
    EXPECT_NEAR(out.z, -0.3826834f, 1e-5f);
    EXPECT_NEAR(out.w, -0.9238795f, 1e-5f);
}

}  // namespace
}  // namespace stage
