/*
 * Holds the vector operations that need more than a line: normalising, rotating about a pivot and
 * intersecting lines. Divisors are checked first, so degenerate input leaves the vector or the
 * outputs untouched.
 */
#include "stage/foundation/math/Vec2.h"

#include "stage/foundation/math/MathBase.h"

#include <cfloat>

namespace stage {

const Vec2 Vec2::ZERO(0.0f, 0.0f);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0.0f, 0.0f);
const Vec2 Vec2::ANCHOR_TOP_LEFT(0.0f, 1.0f);

float Vec2::distanceSquared(const Vec2& v) const {
    const float dx = v.x - x;
    const float dy = v.y - y;
    return dx * dx + dy * dy;
}

void Vec2::normalize() {
    float n = x * x + y * y;
    // The squared length is 1 exactly when no scaling is needed, which saves the root and the
    // division.
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    if (n < MATH_TOLERANCE) {
        return;
    }
    n = 1.0f / n;
    x *= n;
    y *= n;
}

Vec2 Vec2::getNormalized() const {
    Vec2 v(*this);
    v.normalize();
    return v;
}

Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const {
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    return Vec2(pivot.x + dx * c - dy * s, pivot.y + dx * s + dy * c);
}

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* S, float* T) {
    // A line through two equal points is undefined.
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) {
        return false;
    }
    // The cross product of the two directions, zero when they are parallel.
    const float denom = (D.y - C.y) * (B.x - A.x) - (D.x - C.x) * (B.y - A.y);
    if (denom == 0.0f) {
        return false;  // parallel or coincident
    }
    // For A (0, 0), B (2, 0), C (1, -1), D (1, 1), denom is 4 and both parameters are 0.5. Values
    // outside 0 to 1 mean the hit lies beyond that pair's points.
    if (S) {
        *S = ((D.x - C.x) * (A.y - C.y) - (D.y - C.y) * (A.x - C.x)) / denom;
    }
    if (T) {
        *T = ((A.y - C.y) * (B.x - A.x) - (A.x - C.x) * (B.y - A.y)) / denom;
    }
    return true;
}

}  // namespace stage
