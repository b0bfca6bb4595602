#pragma once

#include "stage/foundation/math/Quaternion.h"
#include "stage/foundation/math/Vec3.h"
#include "stage/foundation/math/Vec4.h"

namespace stage {

// A 4x4 float matrix in column-major order, handed to OpenGL as it stands:
// m[0..3] is the first column, m[12..14] the translation, m[15] the homogeneous corner.
class Mat4 {
public:
    float m[16];

    // The identity.
    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // Values given row by row (m11 m12 m13 m14 is the first row), stored column by column.
    constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                   float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44} {}
    // 16 floats already in column-major order.
    explicit Mat4(const float* mat) { set(mat); }
    constexpr Mat4(const Mat4& copy) = default;
    Mat4& operator=(const Mat4& copy) = default;

    void set(const float* mat);
    void setIdentity() { *this = IDENTITY; }
    bool isIdentity() const;

    // View matrix looking from eye at target with the given up direction.
    static void createLookAt(const Vec3& eyePosition, const Vec3& targetPosition, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyePositionX, float eyePositionY, float eyePositionZ, float targetPositionX,
                             float targetPositionY, float targetPositionZ, float upX, float upY, float upZ,
                             Mat4* dst);
    // Perspective projection, field of view in degrees. A field of view whose half angle is
    // a multiple of 90 degrees has no tangent: dst is then left as it was.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane,
                                  Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top, float zNearPlane,
                                            float zFarPlane, Mat4* dst);
    // Rotation of a unit quaternion (not normalised here).
    static void createRotation(const Quaternion& q, Mat4* dst);
    // Rotations about one axis, radians.
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);
    static void createTranslation(const Vec3& translation, Mat4* dst);
    static void createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst);

    // Inverts in place; false (matrix unchanged) when the determinant is (almost) zero.
    bool inverse();
    // An inverted copy; a singular matrix comes back unchanged.
    Mat4 getInversed() const;

    static void multiply(const Mat4& mat, float scalar, Mat4* dst);
    // dst = m1 x m2; dst may be either operand.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
    // this = this x mat.
    void multiply(const Mat4& mat);

    // this = this x rotation(q).
    void rotate(const Quaternion& q);
    // this = this x diagonal(s.x, s.y, s.z, 1).
    void scale(const Vec3& s);
    void scale(float xScale, float yScale, float zScale) { scale(Vec3(xScale, yScale, zScale)); }
    // this = this x translation(x, y, z): the general product written out with the
    // translation's constant entries, term by term in the same order, so the result is
    // the same to the bit (signed zeros, infinities and NaNs included) for less work.
    // Inline: the node transform runs it twice for every moved node.
    void translate(float x, float y, float z) {
        float product[16];
        for (int i = 0; i < 4; ++i) {
            const float c0 = m[i], c1 = m[4 + i], c2 = m[8 + i], c3 = m[12 + i];
            product[i] = c0 * 1.0f + c1 * 0.0f + c2 * 0.0f + c3 * 0.0f;
            product[4 + i] = c0 * 0.0f + c1 * 1.0f + c2 * 0.0f + c3 * 0.0f;
            product[8 + i] = c0 * 0.0f + c1 * 0.0f + c2 * 1.0f + c3 * 0.0f;
            product[12 + i] = c0 * x + c1 * y + c2 * z + c3 * 1.0f;
        }
        for (int i = 0; i < 16; ++i) m[i] = product[i];
    }
    void translate(const Vec3& t) { translate(t.x, t.y, t.z); }

    // dst = the first three rows of this x (x, y, z, w).
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    // transformVector with w = 1.
    void transformPoint(Vec3* point) const { transformVector(point->x, point->y, point->z, 1.0f, point); }
    void transformPoint(const Vec3& point, Vec3* dst) const { transformVector(point.x, point.y, point.z, 1.0f, dst); }
    // The full product this x v.
    void transformVector(Vec4* vector) const { transformVector(*vector, vector); }
    void transformVector(const Vec4& vector, Vec4* dst) const;

    Mat4 operator*(const Mat4& mat) const {
        Mat4 result(*this);
        result.multiply(mat);
        return result;
    }
    Mat4& operator*=(const Mat4& mat) {
        multiply(mat);
        return *this;
    }
    Vec4 operator*(const Vec4& v) const {
        Vec4 result;
        transformVector(v, &result);
        return result;
    }
    bool operator==(const Mat4& mat) const;
    bool operator!=(const Mat4& mat) const { return !(*this == mat); }

    static const Mat4 IDENTITY;
};

}  // namespace stage
