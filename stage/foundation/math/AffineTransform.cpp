/*
 * Applies, combines and inverts 2D affine transforms, with Mat4 counterparts for points,
 * rectangles and concatenation. A transform maps x to a*x + c*y + tx and y to b*x + d*y + ty, and
 * the other formulas follow from that. The order of steps matters: translate and rotate act on the
 * point before t does, and concat applies t1 before t2.
 */
#include "stage/foundation/math/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace stage {

const AffineTransform AffineTransform::IDENTITY(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);

Vec2 __STPointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
    const double x = point.x;
    const double y = point.y;
    // Summed in double and narrowed once at the end, which limits rounding error.
    return Vec2(static_cast<float>(static_cast<double>(t.a) * x + static_cast<double>(t.c) * y + t.tx),
                static_cast<float>(static_cast<double>(t.b) * x + static_cast<double>(t.d) * y + t.ty));
}

AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty) {
    // The offset passes through t's own axes: with a scale of 2, moving by (3, 0) adds 6 to tx.
    return AffineTransform(t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty);
}

// The angle is in radians; a positive one turns the x axis towards the y axis.
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle) {
    const float sn = std::sin(angle);
    const float cs = std::cos(angle);
    return AffineTransform(t.a * cs + t.c * sn, t.b * cs + t.d * sn, t.c * cs - t.a * sn, t.d * cs - t.b * sn,
                           t.tx, t.ty);
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    return AffineTransform(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

AffineTransform AffineTransformInvert(const AffineTransform& t) {
    // The determinant must not be zero, as with a scale of 0 on one axis, because the division is
    // unchecked. For a = d = 2 and tx = 6, k is 0.25 and the inverse has a = d = 0.5 and tx = -3.
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransform(k * t.d, -k * t.b, -k * t.c, k * t.a,
                           k * (t.c * t.ty - t.d * t.tx), k * (t.b * t.tx - t.a * t.ty));
}

Mat4 TransformConcat(const Mat4& m1, const Mat4& m2) {
    Mat4 result(m1);
    result.multiply(m2);
    return result;
}

Vec2 PointApplyTransform(const Vec2& point, const Mat4& m) {
    Vec3 p(point.x, point.y, 0.0f);
    m.transformPoint(&p);
    return Vec2(p.x, p.y);
}

namespace {

// All four corners are mapped because a rotation or a negative scale can make any of them the
// extreme one. A 2 by 1 rectangle at the origin turned by 90 degrees becomes x -1, y 0, width 1,
// height 2.
template <typename Apply>
Rect boundsOfCorners(const Rect& rect, Apply apply) {
    const float top = rect.getMinY();
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMaxY();

    const Vec2 topLeft = apply(Vec2(left, top));
    const Vec2 topRight = apply(Vec2(right, top));
    const Vec2 bottomLeft = apply(Vec2(left, bottom));
    const Vec2 bottomRight = apply(Vec2(right, bottom));

    const float minX = std::min({topLeft.x, topRight.x, bottomLeft.x, bottomRight.x});
    const float maxX = std::max({topLeft.x, topRight.x, bottomLeft.x, bottomRight.x});
    const float minY = std::min({topLeft.y, topRight.y, bottomLeft.y, bottomRight.y});
    const float maxY = std::max({topLeft.y, topRight.y, bottomLeft.y, bottomRight.y});
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t) {
    return boundsOfCorners(rect, [&t](const Vec2& p) { return __STPointApplyAffineTransform(p, t); });
}

Rect RectApplyTransform(const Rect& rect, const Mat4& m) {
    return boundsOfCorners(rect, [&m](const Vec2& p) { return PointApplyTransform(p, m); });
}

// Fills 16 floats column by column, so the translation lands in m[12] and m[13].
void CGAffineToGL(const AffineTransform& t, float* m) {
    // | a c 0 tx |
    // | b d 0 ty |
    // | 0 0 1 0  |
    // | 0 0 0 1  |
    m[2] = m[3] = m[6] = m[7] = m[8] = m[9] = m[11] = m[14] = 0.0f;
    m[10] = m[15] = 1.0f;
    m[0] = t.a;
    m[4] = t.c;
    m[12] = t.tx;
    m[1] = t.b;
    m[5] = t.d;
    m[13] = t.ty;
}

// Reads just the six affine entries; anything else in the matrix, such as depth or perspective, is
// dropped.
void GLToCGAffine(const float* m, AffineTransform* t) {
    t->a = m[0];
    t->c = m[4];
    t->tx = m[12];
    t->b = m[1];
    t->d = m[5];
    t->ty = m[13];
}

}  // namespace stage
