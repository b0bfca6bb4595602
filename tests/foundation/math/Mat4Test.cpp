/*
 * Tests 4x4 matrix layout, products, inversion, transforms and camera projections, mostly against
 * simple calculations or points whose image is known. The constructor takes its values row by row
 * while m stores them by columns, so row i, column j is m[4 * j + i] and a translation sits in
 * m[12] to m[14]. Vectors are columns on the right, so a * b applies b first, and translate,
 * rotate and scale multiply on the right. Comparisons are exact where the arithmetic allows it and
 * use a tolerance elsewhere.
 */
#include "stage/foundation/math/Mat4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace stage {
namespace {

void expectNear(const Mat4& actual, const Mat4& expected, float tolerance, const char* what = "") {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << what << " m[" << i << "]";
    }
}

// Each value shows its place in row order, which makes layout mistakes visible. The matrix is
// singular, so it also serves as a case that inverse must refuse.
Mat4 sequence() {
    return Mat4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
}

// Some invertible matrices of different shapes.
Mat4 sample(int which) {
    // Entries are small integers, so products are exact in float and can be compared with ==. Case
    // 2 has a last row other than 0, 0, 0, 1, and the permutation has zeros in its first three
    // diagonal places, which an inverse must not divide by. Any other index gives the permutation
    // too.
    switch (which) {
        case 0: return Mat4(2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1);
        case 1: return Mat4(1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 5, 0, 0, 0, 1);
        case 2: return Mat4(4, 7, 2, 3, 0, 5, 1, 1, 2, 0, 3, 8, 1, 1, 1, 1);
        default: return Mat4(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1);  // a permutation
    }
}

TEST(Mat4Test, ConstructionAndLayout) {
    const Mat4 identity;
    for (int i = 0; i < 16; ++i) {
        // Indices 0, 5, 10 and 15 form the diagonal.
        EXPECT_EQ(identity.m[i], (i % 5 == 0) ? 1.0f : 0.0f);
    }
    EXPECT_EQ(Mat4::IDENTITY, identity);

    // Rows in, columns stored.
    const Mat4 rows = sequence();
    EXPECT_EQ(rows.m[0], 1);
    EXPECT_EQ(rows.m[1], 5);
    EXPECT_EQ(rows.m[4], 2);
    EXPECT_EQ(rows.m[12], 4);
    EXPECT_EQ(rows.m[15], 16);

    // Arrays are taken in storage order, without the reordering that the 16-value constructor
    // does.
    float raw[16];
    for (int i = 0; i < 16; ++i) raw[i] = static_cast<float>(i);
    const Mat4 fromArray(raw);
    Mat4 set;
    set.set(raw);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(fromArray.m[i], raw[i]);
        EXPECT_EQ(set.m[i], raw[i]);
    }
}

TEST(Mat4Test, MultiplyAndAliasing) {
    const Mat4 a = sample(2);
    const Mat4 b = sample(1);
    Mat4 fresh;
    Mat4::multiply(a, b, &fresh);
    // Element (row i, column j) is the dot product of row i of a and column j of b.
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[4 * k + i] * b.m[4 * j + k];
            EXPECT_EQ(fresh.m[4 * j + i], sum) << i << "," << j;
        }
    }
    // The destination may be one of the operands, or both. Writing elements straight into it would
    // overwrite inputs that later sums still need.
    Mat4 left = a;
    Mat4::multiply(left, b, &left);
    EXPECT_EQ(left, fresh);
    Mat4 right = b;
    Mat4::multiply(a, right, &right);
    EXPECT_EQ(right, fresh);
    Mat4 self = a;
    Mat4::multiply(self, self, &self);
    Mat4 squared;
    Mat4::multiply(a, a, &squared);
    EXPECT_EQ(self, squared);
    Mat4 member = a;
    // The member form replaces the matrix by itself times b, not b times itself.
    member.multiply(b);
    EXPECT_EQ(member, fresh);
    EXPECT_EQ(a * b, fresh);

    Mat4 scaled;
    Mat4::multiply(sequence(), 2.0f, &scaled);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(scaled.m[i], 2.0f * sequence().m[i]);
}

TEST(Mat4Test, InverseOfInvertibleMatrices) {
    for (int which = 0; which < 4; ++which) {
        const Mat4 original = sample(which);
        Mat4 inv = original;
        ASSERT_TRUE(inv.inverse()) << which;
        // The matrix is multiplied with its inverse from both sides, so a result that works from
        // one side only would fail.
        expectNear(original * inv, Mat4::IDENTITY, 1e-5f, "m x inverse");
        expectNear(inv * original, Mat4::IDENTITY, 1e-5f, "inverse x m");
        expectNear(original.getInversed(), inv, 0.0f, "getInversed");
    }
    Mat4 t;
    Mat4::createTranslation(3, -4, 5, &t);
    Mat4 back;
    Mat4::createTranslation(-3, 4, -5, &back);
    // Undoing a translation means negating its offset.
    expectNear(t.getInversed(), back, 1e-6f, "translation");
}

TEST(Mat4Test, SingularMatrixIsLeftAlone) {
    // In sequence() each row is the one above plus 4, so row 1 - 2 * row 2 + row 3 is zero. The
    // last matrix is invertible on paper, but its determinant, 1e-10 to the fourth power, is too
    // close to zero to count.
    const Mat4 cases[] = {
        Mat4(1, 2, 3, 4, 0, 0, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16),  // a zero row
        Mat4(1, 0, 3, 4, 5, 0, 7, 8, 9, 0, 11, 12, 13, 0, 15, 16),    // a zero column
        sequence(),                                                   // dependent rows
        Mat4(1e-10f, 0, 0, 0, 0, 1e-10f, 0, 0, 0, 0, 1e-10f, 0, 0, 0, 0, 1e-10f),  // det 1e-40
    };
    for (const Mat4& c : cases) {
        // On refusal inverse returns false and must leave no half-computed values behind;
        // getInversed has no status and hands back the original.
        Mat4 m = c;
        EXPECT_FALSE(m.inverse());
        EXPECT_EQ(m, c);
        EXPECT_EQ(c.getInversed(), c);
    }
}

// Bits of each element, so that signed zeros and infinities compare as well. A NaN only
// has to meet a NaN: which NaN an operation on two of them gives is up to the compiler's
// choice of operand order, which C++ leaves open.
void expectSameBits(const Mat4& actual, const Mat4& expected) {
    for (int i = 0; i < 16; ++i) {
        // Both must be NaN to skip the comparison; a NaN against a number still fails below.
        if (std::isnan(actual.m[i]) && std::isnan(expected.m[i])) continue;
        uint32_t a, e;
        // memcpy reads the bits without breaking the aliasing rules that a pointer cast would.
        // Comparing floats with == would treat 0 and -0 as equal.
        std::memcpy(&a, &actual.m[i], sizeof a);
        std::memcpy(&e, &expected.m[i], sizeof e);
        EXPECT_EQ(a, e) << "m[" << i << "]: " << actual.m[i] << " against " << expected.m[i];
    }
}

TEST(Mat4Test, TranslateIsTheGeneralProductToTheBit) {
    const float inf = INFINITY;
    const float nan = std::nanf("");
    // These values catch shortcuts in translate. Dropping a product because one factor is 0
    // changes the result: inf * 0 is NaN, and adding +0 to -0 gives +0. The last matrix adds
    // values near the overflow limit and a denormal.
    const Mat4 matrices[] = {
        sample(2),
        Mat4(1.1f, -2.3f, 0, 417.3f, 0.7f, 3.3f, 0, -12.9f, 0, 0, 1, 0, 0, 0, 0, 1),
        Mat4(-0.0f, 0, -0.0f, -0.0f, 0, -0.0f, 0, -0.0f, -0.0f, 0, -0.0f, 0, 0, -0.0f, 0, 1),
        Mat4(inf, 1, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
        Mat4(1, 0, 0, nan, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
        Mat4(3e38f, -3e38f, 1e-38f, 1, 1e-45f, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
    };
    const Vec3 offsets[] = {Vec3(1, 2, 3), Vec3(-16.5f, 8.25f, 0), Vec3(0, 0, 0), Vec3(-0.0f, -0.0f, -0.0f),
                            Vec3(1e30f, -1e30f, 0), Vec3(inf, 0, 0), Vec3(nan, 1, 0)};
    for (const Mat4& m : matrices) {
        for (const Vec3& t : offsets) {
            Mat4 translation;
            Mat4::createTranslation(t, &translation);
            Mat4 expected;
            // The full product is the reference: translate has to match m times the translation,
            // with the translation on the right.
            Mat4::multiply(m, translation, &expected);
            Mat4 actual = m;
            actual.translate(t);
            expectSameBits(actual, expected);
        }
    }
}

TEST(Mat4Test, TranslateRotateScale) {
    Mat4 t;
    Mat4::createTranslation(Vec3(1, 2, 3), &t);
    EXPECT_EQ(t.m[12], 1);
    EXPECT_EQ(t.m[13], 2);
    EXPECT_EQ(t.m[14], 3);

    Mat4 m = sample(2);
    Mat4 expected;
    Mat4::multiply(m, t, &expected);
    m.translate(1, 2, 3);
    EXPECT_EQ(m, expected);

    m = sample(2);
    m.scale(Vec3(2, 3, 4));
    const Mat4 diagonal(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1);
    // Multiplying by the diagonal on the right scales the columns of the matrix, not its rows.
    EXPECT_EQ(m, sample(2) * diagonal);

    // A quaternion holds the sine and cosine of half the angle. These are the values for 22.5
    // degrees, so the turn is 45 degrees about z.
    const Quaternion q(0, 0, 0.38268343f, 0.92387953f);
    Mat4 rotation;
    Mat4::createRotation(q, &rotation);
    m = sample(2);
    m.rotate(q);
    EXPECT_EQ(m, sample(2) * rotation);
}

TEST(Mat4Test, RotationMatrices) {
    const float angle = 0.5f;
    const float c = std::cos(angle), s = std::sin(angle);
    Mat4 rx;
    Mat4::createRotationX(angle, &rx);
    // With tolerance 0 the entries must equal std::cos and std::sin of the angle exactly, and the
    // signs fix the direction of the turn.
    expectNear(rx, Mat4(1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1), 0.0f, "x");
    Mat4 ry;
    Mat4::createRotationY(angle, &ry);
    expectNear(ry, Mat4(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1), 0.0f, "y");

    // A quaternion about z by 90 degrees takes x to y.
    const float h = std::sqrt(0.5f);
    Mat4 rz;
    Mat4::createRotation(Quaternion(0, 0, h, h), &rz);
    Vec3 p(1, 0, 0);
    rz.transformPoint(&p);
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);
    EXPECT_NEAR(p.z, 0, 1e-6f);
    // And about x by 90 degrees matches createRotationX.
    Mat4 fromQ;
    Mat4::createRotation(Quaternion(h, 0, 0, h), &fromQ);
    Mat4 fromAngle;
    Mat4::createRotationX(1.5707963f, &fromAngle);
    expectNear(fromQ, fromAngle, 1e-6f, "quaternion x");
    // The identity quaternion gives the identity; a zero one is not normalised first.
    Mat4 id;
    Mat4::createRotation(Quaternion::identity(), &id);
    EXPECT_EQ(id, Mat4::IDENTITY);
    Mat4 scaled;
    Mat4::createRotation(Quaternion(0, 0, 1, 1), &scaled);
    // The entry is 1 - 2 * (y*y + z*z) = 1 - 2 = -1. Normalising first would make this a quarter
    // turn and give 0.
    EXPECT_EQ(scaled.m[0], -1.0f);
}

TEST(Mat4Test, TransformVectorAndPoint) {
    // The last column and last row are not those of an identity, so the effect of w shows in both
    // directions.
    const Mat4 m(1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30, 1, 1, 1, 2);
    Vec3 v;
    // With w = 0 the last column drops out: 1 + 2 + 3 = 6.
    m.transformVector(1, 1, 1, 0, &v);
    EXPECT_EQ(v, Vec3(6, 15, 24));
    Vec3 p(1, 1, 1);
    m.transformPoint(&p);
    // A point counts as w = 1, which adds the last column: 6 + 10 = 16. The resulting w is 5, as
    // the Vec4 case below shows, but the point is not divided by it.
    EXPECT_EQ(p, Vec3(16, 35, 54));
    Vec3 dst;
    m.transformPoint(Vec3(1, 1, 1), &dst);
    EXPECT_EQ(dst, Vec3(16, 35, 54));
    Vec4 v4(1, 1, 1, 1);
    m.transformVector(&v4);
    EXPECT_EQ(v4, Vec4(16, 35, 54, 5));
    Vec4 out;
    m.transformVector(Vec4(1, 0, 0, 0), &out);
    EXPECT_EQ(out, Vec4(1, 4, 7, 1));
}

TEST(Mat4Test, Orthographic) {
    Mat4 m;
    Mat4::createOrthographicOffCenter(0, 480, 0, 320, -1024, 1024, &m);
    // The view box maps to -1 to 1 on each axis, for example 2 * 480 / 480 - 1 = 1. The camera
    // looks along negative z, so the near plane at -1024 lies at z = 1024 and maps to -1.
    const struct { Vec3 in; Vec3 out; } cases[] = {
        {Vec3(0, 0, 0), Vec3(-1, -1, 0)},
        {Vec3(480, 320, 0), Vec3(1, 1, 0)},
        {Vec3(240, 160, 1024), Vec3(0, 0, -1)},
    };
    for (const auto& c : cases) {
        Vec3 p = c.in;
        m.transformPoint(&p);
        EXPECT_NEAR(p.x, c.out.x, 1e-6f);
        EXPECT_NEAR(p.y, c.out.y, 1e-6f);
        EXPECT_NEAR(p.z, c.out.z, 1e-6f);
    }
    EXPECT_EQ(m.m[15], 1.0f);
    EXPECT_EQ(m.m[3], 0.0f);
}

TEST(Mat4Test, Perspective) {
    Mat4 m;
    Mat4::createPerspective(60, 1.5f, 10, 100, &m);
    // The field of view is passed in degrees and halved: 30 degrees is 0.5235988 radians.
    const float f = 1.0f / std::tan(0.5235988f);
    EXPECT_NEAR(m.m[0], f / 1.5f, 1e-5f);
    EXPECT_NEAR(m.m[5], f, 1e-5f);
    // These depth terms are -(far + near) / (far - near) and, in m[14], -2 * far * near / (far -
    // near).
    EXPECT_NEAR(m.m[10], -110.0f / 90.0f, 1e-6f);
    // This entry makes w equal to -z, so the later division by w shrinks distant points.
    EXPECT_EQ(m.m[11], -1.0f);
    EXPECT_NEAR(m.m[14], -2000.0f / 90.0f, 1e-5f);
    EXPECT_EQ(m.m[15], 0.0f);
    EXPECT_EQ(m.m[12], 0.0f);

    // Fields of view without a tangent leave dst as it was.
    for (const float fov : {0.0f, 180.0f, 360.0f, -180.0f}) {
        Mat4 untouched = sample(2);
        Mat4::createPerspective(fov, 1.5f, 10, 100, &untouched);
        EXPECT_EQ(untouched, sample(2)) << fov;
    }
}

TEST(Mat4Test, LookAt) {
    // From (0, 0, 10) towards the origin, y up: a pure translation by -10 along z.
    Mat4 m;
    // The up vector has length 2 on purpose: it must be normalised, or y would come out scaled.
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 2, 0), &m);
    Mat4 expected;
    Mat4::createTranslation(0, 0, -10, &expected);
    expectNear(m, expected, 1e-6f, "straight");

    // From +x towards the origin: the target ends up straight ahead (negative z).
    Mat4 side;
    Mat4::createLookAt(5, 1, 0, 0, 1, 0, 0, 1, 0, &side);
    Vec3 target(0, 1, 0);
    side.transformPoint(&target);
    EXPECT_NEAR(target.x, 0, 1e-6f);
    EXPECT_NEAR(target.y, 0, 1e-6f);
    // The target is 5 units from the eye, so it lands at -5 on the viewing axis, and the eye
    // itself maps to the origin.
    EXPECT_NEAR(target.z, -5, 1e-6f);
    Vec3 eye(5, 1, 0);
    side.transformPoint(&eye);
    EXPECT_NEAR(eye.length(), 0, 1e-6f);
    EXPECT_EQ(side.m[15], 1.0f);
}

}  // namespace
}  // namespace stage
