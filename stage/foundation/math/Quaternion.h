#pragma once

namespace stage {

// A rotation quaternion; w is the scalar part.
class Quaternion {
public:
    float x;
    float y;
    float z;
    float w;

    // The identity rotation (0, 0, 0, 1).
    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    // x, y, z, w from four consecutive floats.
    explicit Quaternion(const float* array) { set(array); }
    constexpr Quaternion(const Quaternion& q) = default;
    Quaternion& operator=(const Quaternion& q) = default;

    void set(float xx, float yy, float zz, float ww) { x = xx; y = yy; z = zz; w = ww; }
    void set(const float* array) { x = array[0]; y = array[1]; z = array[2]; w = array[3]; }

    static const Quaternion& identity();
    static const Quaternion& zero();

    // True only when all four components are exactly 0.
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }

    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }

    // Spherical interpolation from q1 (t = 0) to q2 (t = 1), by a division-free
    // approximation that also corrects small length errors of the inputs.
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    static void slerp(float q1x, float q1y, float q1z, float q1w, float q2x, float q2y, float q2z, float q2w,
                      float t, float* dstx, float* dsty, float* dstz, float* dstw);
};

}  // namespace stage
