#pragma once

#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/foundation/math/Vec2.h"

namespace stage {

// A 2D affine transform: (x, y) maps to (a*x + c*y + tx, b*x + d*y + ty).
struct AffineTransform {
    float a, b, c, d;
    float tx, ty;

    // All zero; IDENTITY is the neutral transform.
    constexpr AffineTransform() : a(0), b(0), c(0), d(0), tx(0), ty(0) {}
    constexpr AffineTransform(float aa, float bb, float cc, float dd, float ttx, float tty)
        : a(aa), b(bb), c(cc), d(dd), tx(ttx), ty(tty) {}

    static const AffineTransform IDENTITY;
};

// The point under t; products and sums in double precision, rounded to float once.
Vec2 __STPointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
// t with its translation moved by (tx, ty) in t's own frame.
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty);
// t rotated by angle radians in its own frame; the translation is kept.
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle);
// t1 applied first, then t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// The inverse; a singular t gives non-finite values (there is no test for it).
AffineTransform AffineTransformInvert(const AffineTransform& t);

// The matrix product m1 x m2.
Mat4 TransformConcat(const Mat4& m1, const Mat4& m2);
// (x, y, 0) transformed as a point; the resulting x and y.
Vec2 PointApplyTransform(const Vec2& point, const Mat4& m);
// Axis-aligned bounds of the rect's four corners under the transform.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
Rect RectApplyTransform(const Rect& rect, const Mat4& m);

// Writes t as 16 column-major floats (z passes through unchanged).
void CGAffineToGL(const AffineTransform& t, float* m);
// Reads a, b, c, d, tx, ty from 16 column-major floats; the other ten are ignored.
void GLToCGAffine(const float* m, AffineTransform* t);

}  // namespace stage
