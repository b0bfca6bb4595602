/*
 * Provides a three-float vector with the arithmetic used on positions and directions. The named
 * mutators change the object in place, and the compound operators forward to them, while the
 * binary operators return a new value. Nothing here validates its input, so non-finite components
 * simply carry through the calculations.
 */
#pragma once

#include <cmath>

namespace stage {

class Vec3 {
public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    constexpr Vec3(const Vec3& v) = default;
    Vec3& operator=(const Vec3& v) = default;

    void set(float xx, float yy, float zz) { x = xx; y = yy; z = zz; }
    // x, y, z from the first three floats of the array.
    void set(const float* array) { x = array[0]; y = array[1]; z = array[2]; }

    void add(const Vec3& v) { x += v.x; y += v.y; z += v.z; }
    void subtract(const Vec3& v) { x -= v.x; y -= v.y; z -= v.z; }
    void scale(float s) { x *= s; y *= s; z *= s; }
    void negate() { x = -x; y = -y; z = -z; }

    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    // Skips the square root, which is enough for comparing two lengths: (1, 2, 2) gives 9 here and
    // 3 from length().
    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }
    float distance(const Vec3& v) const { return (*this - v).length(); }

    // Scales to unit length in place; a vector of length 1 or (almost) 0 is left as it is.
    void normalize();
    Vec3 getNormalized() const;

    static float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst);
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst);

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    // The divisor isn't checked: with IEEE floats, zero yields infinities or NaN.
    Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v) { add(v); return *this; }
    Vec3& operator-=(const Vec3& v) { subtract(v); return *this; }
    Vec3& operator*=(float s) { scale(s); return *this; }
    // Exact comparison without tolerance, so rounding can make nearly equal vectors differ; 0.0
    // equals -0.0, and a NaN component makes a vector unequal even to itself.
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vec3& v) const { return !(*this == v); }

    static const Vec3 ZERO;
    static const Vec3 ONE;
};

inline Vec3 operator*(float s, const Vec3& v) { return v * s; }

}  // namespace stage
