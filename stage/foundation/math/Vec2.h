#pragma once

#include <cfloat>
#include <cmath>

namespace stage {

// A 2D vector; also every point and anchor point of the engine.
class Vec2 {
public:
    float x;
    float y;

    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}
    constexpr Vec2(const Vec2& v) = default;
    Vec2& operator=(const Vec2& v) = default;

    void set(float xx, float yy) { x = xx; y = yy; }
    void setPoint(float xx, float yy) { x = xx; y = yy; }

    void add(const Vec2& v) { x += v.x; y += v.y; }
    void subtract(const Vec2& v) { x -= v.x; y -= v.y; }
    void scale(float s) { x *= s; y *= s; }
    // Flips both signs (0 becomes -0).
    void negate() { x = -x; y = -y; }

    float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    // The z component of the 3D cross product of (x, y, 0) and (v.x, v.y, 0).
    float cross(const Vec2& v) const { return x * v.y - y * v.x; }
    float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(x * x + y * y); }
    float getLength() const { return length(); }
    float distanceSquared(const Vec2& v) const;
    float distance(const Vec2& v) const { return std::sqrt(distanceSquared(v)); }
    float getDistance(const Vec2& v) const { return distance(v); }
    // Angle of the vector from the x axis, radians in [-pi, pi].
    float getAngle() const { return std::atan2(y, x); }

    // Scales to unit length in place; a vector of length 1 or (almost) 0 is left as it is.
    void normalize();
    Vec2 getNormalized() const;

    // Equal within FLT_EPSILON per component (strict). Inline: every position setter asks.
    bool equals(const Vec2& v) const {
        return std::fabs(x - v.x) < FLT_EPSILON && std::fabs(y - v.y) < FLT_EPSILON;
    }

    // This point rotated by angle radians counter-clockwise about pivot.
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;

    Vec2 lerp(const Vec2& other, float alpha) const { return *this * (1.0f - alpha) + other * alpha; }
    Vec2 getMidpoint(const Vec2& other) const { return Vec2((x + other.x) * 0.5f, (y + other.y) * 0.5f); }

    // Intersection of the infinite lines AB and CD. S (along AB) and T (along CD) receive
    // the hit parameters when not null; false for a degenerate line or parallel lines,
    // with S and T untouched.
    static bool isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                                float* S = nullptr, float* T = nullptr);

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) { add(v); return *this; }
    Vec2& operator-=(const Vec2& v) { subtract(v); return *this; }
    Vec2& operator*=(float s) { scale(s); return *this; }
    Vec2& operator/=(float s) { x /= s; y /= s; return *this; }
    // Exact comparison; use equals() for the tolerant one.
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }

    static const Vec2 ZERO;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
};

inline Vec2 operator*(float s, const Vec2& v) { return Vec2(v.x * s, v.y * s); }

}  // namespace stage
