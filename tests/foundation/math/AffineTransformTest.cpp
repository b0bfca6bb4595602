/*
 * Tests applying, combining and inverting 2D affine transforms, converting them to and from 4x4
 * matrices, and bounding transformed rects. The expected values follow one convention: a point (x,
 * y) maps to (a*x + c*y + tx, b*x + d*y + ty). Some checks use numbers worked by hand, and others
 * compare two routes to the same result, such as one combined transform against two applied in
 * turn. The composition and inversion tests share one table of sample transforms.
 */
#include "stage/foundation/math/AffineTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace stage {
namespace {

// A tolerance of 0 demands equal values, which the tests use where the arithmetic is exact.
void expectNear(const AffineTransform& actual, const AffineTransform& expected, float tolerance) {
    EXPECT_NEAR(actual.a, expected.a, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.c, expected.c, tolerance);
    EXPECT_NEAR(actual.d, expected.d, tolerance);
    EXPECT_NEAR(actual.tx, expected.tx, tolerance);
    EXPECT_NEAR(actual.ty, expected.ty, tolerance);
}

void expectRect(const Rect& actual, const Rect& expected, float tolerance) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

// Every entry needs a nonzero determinant a*d - b*c, because InvertUndoes inverts each one. The
// skewed entry has 1*1.5 - 0.5*2 = 0.5 and the mirrored one -1.
const AffineTransform kSamples[] = {
    AffineTransform(1, 0, 0, 1, 0, 0),
    AffineTransform(2, 0, 0, 3, 10, -5),
    AffineTransform(0.8660254f, 0.5f, -0.5f, 0.8660254f, 7, 8),
    AffineTransform(1, 0.5f, 2, 1.5f, -3, 4),   // skewed
    AffineTransform(-1, 0, 0, 1, 100, 0),       // mirrored
};

TEST(AffineTransformTest, IdentityAndApply) {
    const AffineTransform& id = AffineTransform::IDENTITY;
    EXPECT_EQ(id.a, 1);
    EXPECT_EQ(id.b, 0);
    EXPECT_EQ(id.c, 0);
    EXPECT_EQ(id.d, 1);
    EXPECT_EQ(id.tx, 0);
    EXPECT_EQ(id.ty, 0);

    const AffineTransform t(1, 2, 3, 4, 5, 6);
    // Six different coefficients expose any mix-up: x = 1 + 3 + 5 = 9 and y = 2 + 4 + 6 = 12.
    EXPECT_EQ(__STPointApplyAffineTransform(Vec2(1, 1), t), Vec2(9, 12));
    EXPECT_EQ(__STPointApplyAffineTransform(Vec2(-2, 0.5f), t), Vec2(4.5f, 4));
}

TEST(AffineTransformTest, ApplyRoundsOnceFromDouble) {
    // In float, 1 + 1e8 loses the 1 before -1e8 is added; in double the sum is exact.
    const AffineTransform t(1, 0, 1, 1, -1e8f, 0);
    // Floats near 1e8 are 8 apart, so a sum kept in float would give 0 here.
    EXPECT_EQ(__STPointApplyAffineTransform(Vec2(1, 1e8f), t).x, 1.0f);
}

TEST(AffineTransformTest, TranslateRotateConcat) {
    const AffineTransform scaled(2, 0, 0, 3, 10, 20);
    // The offset is taken in the transform's own frame.
    const AffineTransform moved = AffineTransformTranslate(scaled, 1, 1);
    // The offset is scaled before it is added: 10 + 2*1 = 12 and 20 + 3*1 = 23.
    expectNear(moved, AffineTransform(2, 0, 0, 3, 12, 23), 0);

    const AffineTransform turned = AffineTransformRotate(AffineTransform::IDENTITY, 1.5707963f);
    const Vec2 p = __STPointApplyAffineTransform(Vec2(1, 0), turned);
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);
    // Rotation is also applied in the transform's own frame, so it changes a to d and leaves the
    // translation alone.
    const AffineTransform keepsTranslation = AffineTransformRotate(scaled, 0.3f);
    EXPECT_EQ(keepsTranslation.tx, 10);
    EXPECT_EQ(keepsTranslation.ty, 20);

    // t1 first, then t2.
    for (const AffineTransform& t1 : kSamples) {
        for (const AffineTransform& t2 : kSamples) {
            // Order matters, since most of these transforms do not commute; swapping the arguments
            // would fail for pairs such as the scale and the rotation.
            const AffineTransform both = AffineTransformConcat(t1, t2);
            const Vec2 in(3, -7);
            const Vec2 stepwise = __STPointApplyAffineTransform(__STPointApplyAffineTransform(in, t1), t2);
            const Vec2 combined = __STPointApplyAffineTransform(in, both);
            EXPECT_NEAR(combined.x, stepwise.x, 1e-4f);
            EXPECT_NEAR(combined.y, stepwise.y, 1e-4f);
        }
    }
}

TEST(AffineTransformTest, InvertUndoes) {
    for (const AffineTransform& t : kSamples) {
        // Both orders are checked, so the inverse must undo the transform from either side.
        expectNear(AffineTransformConcat(t, AffineTransformInvert(t)), AffineTransform::IDENTITY, 1e-5f);
        expectNear(AffineTransformConcat(AffineTransformInvert(t), t), AffineTransform::IDENTITY, 1e-5f);
    }
    // A singular transform is not refused: the result is not finite, and nothing crashes.
    const AffineTransform flat = AffineTransformInvert(AffineTransform(1, 2, 2, 4, 0, 0));
    EXPECT_FALSE(std::isfinite(flat.a));
}

TEST(AffineTransformTest, MatrixConversions) {
    float m[16];
    // The filler 99 shows up in any element that CGAffineToGL fails to write, including the
    // constant zeros.
    for (float& f : m) f = 99;
    CGAffineToGL(AffineTransform::IDENTITY, m);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m[i], Mat4::IDENTITY.m[i]) << i;
    }

    CGAffineToGL(AffineTransform(1, 2, 3, 4, 5, 6), m);
    // The array is stored by columns: a and b at 0 and 1, c and d at 4 and 5, tx and ty at 12 and
    // 13.
    const float expected[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m[i], expected[i]) << i;
    }

    // Each element holds 100 plus its index, so the expected values name the elements read: 0, 1,
    // 4, 5, 12 and 13. The others are ignored.
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(100 + i);
    AffineTransform back;
    GLToCGAffine(m, &back);
    expectNear(back, AffineTransform(100, 101, 104, 105, 112, 113), 0);

    // The matrix maps points as the affine transform does.
    const AffineTransform t(0.5f, 1, -2, 3, 7, -9);
    Mat4 asMatrix;
    CGAffineToGL(t, asMatrix.m);
    const Vec2 viaMatrix = PointApplyTransform(Vec2(4, 5), asMatrix);
    const Vec2 viaAffine = __STPointApplyAffineTransform(Vec2(4, 5), t);
    EXPECT_NEAR(viaMatrix.x, viaAffine.x, 1e-5f);
    EXPECT_NEAR(viaMatrix.y, viaAffine.y, 1e-5f);
}

TEST(AffineTransformTest, TransformConcatIsTheProduct) {
    Mat4 a;
    Mat4::createTranslation(1, 2, 3, &a);
    Mat4 b;
    Mat4::createRotationX(0.4f, &b);
    // A translation and a rotation about x do not commute here, so the comparison also fixes the
    // order as a * b.
    EXPECT_EQ(TransformConcat(a, b), a * b);
}

TEST(AffineTransformTest, RectBounds) {
    const Rect rect(0, 0, 10, 20);
    struct Case { AffineTransform t; Rect out; };
    // The result is the upright box around the four moved corners. At 45 degrees, corner (0, 20)
    // goes to x = -14.142 and (10, 0) to x = 7.071, which makes the width 21.213.
    const Case cases[] = {
        {AffineTransform::IDENTITY, Rect(0, 0, 10, 20)},
        {AffineTransform(2, 0, 0, 0.5f, 5, 5), Rect(5, 5, 20, 10)},
        {AffineTransform(-1, 0, 0, -1, 0, 0), Rect(-10, -20, 10, 20)},   // flipped corners
        {AffineTransform(0, 1, -1, 0, 0, 0), Rect(-20, 0, 20, 10)},      // quarter turn
        {AffineTransform(0.70710677f, 0.70710677f, -0.70710677f, 0.70710677f, 0, 0),
         Rect(-14.142136f, 0, 21.213203f, 21.213203f)},                   // 45 degrees
    };
    for (const Case& c : cases) {
        expectRect(RectApplyAffineTransform(rect, c.t), c.out, 1e-5f);
        Mat4 m;
        CGAffineToGL(c.t, m.m);
        expectRect(RectApplyTransform(rect, m), c.out, 1e-5f);
    }
    // A 3D rotation about x squashes the height when seen as points.
    Mat4 tilt;
    Mat4::createRotationX(1.0471976f, &tilt);  // 60 degrees
    // The height becomes 20 * cos(60°) = 10, and the depth the corners gain is dropped.
    expectRect(RectApplyTransform(rect, tilt), Rect(0, 0, 10, 10), 1e-5f);
}

}  // namespace
}  // namespace stage
