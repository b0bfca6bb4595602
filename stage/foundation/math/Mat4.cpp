/*
 * Builds view, projection, rotation and translation matrices, and composes, inverts and applies
 * them. Element 4 * j + i is row i of column j, and vectors are columns on the right, so in m1 x
 * m2 the right operand acts first. rotate() and scale() extend the matrix on the right, which
 * means they work in its local frame. The axis rotations and translations start from IDENTITY and
 * overwrite only the entries that differ.
 */
#include "stage/foundation/math/Mat4.h"

#include "stage/foundation/math/MathBase.h"

#include <cmath>
#include <cstring>

namespace stage {

const Mat4 Mat4::IDENTITY;

namespace {
// The single-precision pi/2, widened: the perspective guard works in double.
constexpr double kPiOver2 = 1.5707963705062866;
constexpr double kPerspectiveEpsilon = 0.000001;
constexpr float kDegreesToRadians = 0.017453292f;
}  // namespace

void Mat4::set(const float* mat) {
    std::memcpy(m, mat, sizeof(m));
}

bool Mat4::isIdentity() const {
    return *this == IDENTITY;
}

// Exact comparison without tolerance: 0 and -0 count as equal, while a matrix holding a NaN is not
// even equal to itself.
bool Mat4::operator==(const Mat4& mat) const {
    for (int i = 0; i < 16; ++i) {
        if (m[i] != mat.m[i]) {
            return false;
        }
    }
    return true;
}

void Mat4::createLookAt(const Vec3& eyePosition, const Vec3& targetPosition, const Vec3& up, Mat4* dst) {
    createLookAt(eyePosition.x, eyePosition.y, eyePosition.z, targetPosition.x, targetPosition.y, targetPosition.z,
                 up.x, up.y, up.z, dst);
}

void Mat4::createLookAt(float eyePositionX, float eyePositionY, float eyePositionZ, float targetPositionX,
                        float targetPositionY, float targetPositionZ, float upX, float upY, float upZ, Mat4* dst) {
    const Vec3 eye(eyePositionX, eyePositionY, eyePositionZ);
    const Vec3 target(targetPositionX, targetPositionY, targetPositionZ);
    Vec3 up(upX, upY, upZ);
    up.normalize();

    // The z axis points from the target back to the eye, so the view looks down negative z. With
    // the eye at (0, 0, 5) and the target at the origin, the target ends up at z = -5.
    Vec3 zaxis;
    Vec3::subtract(eye, target, &zaxis);
    zaxis.normalize();

    // up need not be perpendicular to the line of sight, since yaxis is derived again from the
    // other two axes. It must not be parallel to it, because the cross product would then be zero
    // and give no x axis.
    Vec3 xaxis;
    Vec3::cross(up, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    // The axes are laid out along the rows, not the columns: this is the transpose of the camera's
    // rotation, which for perpendicular unit axes is its inverse.
    float* r = dst->m;
    r[0] = xaxis.x;
    r[1] = yaxis.x;
    r[2] = zaxis.x;
    r[3] = 0.0f;

    r[4] = xaxis.y;
    r[5] = yaxis.y;
    r[6] = zaxis.y;
    r[7] = 0.0f;

    r[8] = xaxis.z;
    r[9] = yaxis.z;
    r[10] = zaxis.z;
    r[11] = 0.0f;

    // Minus the eye position measured along each axis, which moves the eye itself to the origin.
    r[12] = -Vec3::dot(xaxis, eye);
    r[13] = -Vec3::dot(yaxis, eye);
    r[14] = -Vec3::dot(zaxis, eye);
    r[15] = 1.0f;
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane, Mat4* dst) {
    const float theta = fieldOfView * kDegreesToRadians * 0.5f;
    // A field of view of 0 is caught here as well as 180: its tangent is 0 and the division below
    // would have no finite result.
    if (std::fabs(std::fmod(static_cast<double>(theta), kPiOver2)) < kPerspectiveEpsilon) {
        return;  // no tangent
    }
    const float f = 1.0f / std::tan(theta);
    const float fn = 1.0f / (zFarPlane - zNearPlane);

    // Clearing first also leaves m[15] at 0, so w comes from z alone.
    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = f / aspectRatio;
    dst->m[5] = f;
    // Depth maps the near plane to -1 and the far plane to 1 after the division by w. With near 1
    // and far 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1 and z = -3 gives 3 / 3.
    dst->m[10] = -(zFarPlane + zNearPlane) * fn;
    // Makes the resulting w equal to -z, the distance in front of the eye.
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFarPlane * zNearPlane * fn;
}

// Maps each range linearly to -1..1. For left 0 and right 100, m[0] is 0.02 and m[12] is -1, so x
// = 0 lands on -1 and x = 100 on 1. The two bounds of each pair must differ, as their difference
// is a divisor.
void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNearPlane,
                                       float zFarPlane, Mat4* dst) {
    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNearPlane - zFarPlane);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (bottom + top) / (bottom - top);
    dst->m[14] = (zNearPlane + zFarPlane) / (zNearPlane - zFarPlane);
    dst->m[15] = 1.0f;
}

// The products already carry the factor 2 of the usual formula. A quarter turn about z has z = w
// with z * z = 0.5, so zz2 and wz2 are 1 and the first column becomes (0, 1, 0): x turns into y. A
// quaternion that is not of unit length brings scaling and distortion into the result.
void Mat4::createRotation(const Quaternion& q, Mat4* dst) {
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;

    const float xx2 = q.x * x2;
    const float yy2 = q.y * y2;
    const float zz2 = q.z * z2;
    const float xy2 = q.x * y2;
    const float xz2 = q.x * z2;
    const float yz2 = q.y * z2;
    const float wx2 = q.w * x2;
    const float wy2 = q.w * y2;
    const float wz2 = q.w * z2;

    float* r = dst->m;
    r[0] = 1.0f - yy2 - zz2;
    r[1] = xy2 + wz2;
    r[2] = xz2 - wy2;
    r[3] = 0.0f;

    r[4] = xy2 - wz2;
    r[5] = 1.0f - xx2 - zz2;
    r[6] = yz2 + wx2;
    r[7] = 0.0f;

    r[8] = xz2 + wy2;
    r[9] = yz2 - wx2;
    r[10] = 1.0f - xx2 - yy2;
    r[11] = 0.0f;

    r[12] = 0.0f;
    r[13] = 0.0f;
    r[14] = 0.0f;
    r[15] = 1.0f;
}

// A positive angle turns the y axis towards z.
void Mat4::createRotationX(float angle, Mat4* dst) {
    *dst = IDENTITY;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    dst->m[5] = c;
    dst->m[6] = s;
    dst->m[9] = -s;
    dst->m[10] = c;
}

// A positive angle turns the z axis towards x, which is why the signs of the sines are swapped
// compared with createRotationX.
void Mat4::createRotationY(float angle, Mat4* dst) {
    *dst = IDENTITY;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    dst->m[0] = c;
    dst->m[2] = -s;
    dst->m[8] = s;
    dst->m[10] = c;
}

void Mat4::createTranslation(const Vec3& translation, Mat4* dst) {
    createTranslation(translation.x, translation.y, translation.z, dst);
}

void Mat4::createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[12] = xTranslation;
    dst->m[13] = yTranslation;
    dst->m[14] = zTranslation;
}

// Divides the adjugate by the determinant, building both from the same twelve 2x2
// sub-determinants. For the diagonal (2, 2, 2, 1), a0 is 4 and b5 is 2, so det is 8; r[0] is 2 * 2
// = 4 and ends up as 4 / 8 = 0.5.
bool Mat4::inverse() {
    // 2x2 sub-determinants of the top two and the bottom two rows of the stored array.
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];

    const float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    if (std::fabs(det) <= MATH_TOLERANCE) {
        return false;
    }

    // Each entry still reads the original elements, so the results are collected apart and m is
    // overwritten only at the end.
    Mat4 adjugate;
    float* r = adjugate.m;
    r[0] = m[5] * b5 - m[6] * b4 + m[7] * b3;
    r[1] = -m[1] * b5 + m[2] * b4 - m[3] * b3;
    r[2] = m[13] * a5 - m[14] * a4 + m[15] * a3;
    r[3] = -m[9] * a5 + m[10] * a4 - m[11] * a3;

    r[4] = -m[4] * b5 + m[6] * b2 - m[7] * b1;
    r[5] = m[0] * b5 - m[2] * b2 + m[3] * b1;
    r[6] = -m[12] * a5 + m[14] * a2 - m[15] * a1;
    r[7] = m[8] * a5 - m[10] * a2 + m[11] * a1;

    r[8] = m[4] * b4 - m[5] * b2 + m[7] * b0;
    r[9] = -m[0] * b4 + m[1] * b2 - m[3] * b0;
    r[10] = m[12] * a4 - m[13] * a2 + m[15] * a0;
    r[11] = -m[8] * a4 + m[9] * a2 - m[11] * a0;

    r[12] = -m[4] * b3 + m[5] * b1 - m[6] * b0;
    r[13] = m[0] * b3 - m[1] * b1 + m[2] * b0;
    r[14] = -m[12] * a3 + m[13] * a1 - m[14] * a0;
    r[15] = m[8] * a3 - m[9] * a1 + m[10] * a0;

    multiply(adjugate, 1.0f / det, this);
    return true;
}

Mat4 Mat4::getInversed() const {
    Mat4 copy(*this);
    copy.inverse();
    return copy;
}

// Each element depends only on its own counterpart, so dst may be mat itself.
void Mat4::multiply(const Mat4& mat, float scalar, Mat4* dst) {
    for (int i = 0; i < 16; ++i) {
        dst->m[i] = mat.m[i] * scalar;
    }
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    // Column j of the product is m1 times column j of m2. Everything is computed into a
    // temporary first because dst may be m1 or m2.
    float product[16];
    for (int j = 0; j < 4; ++j) {
        const float* column = &m2.m[4 * j];
        for (int i = 0; i < 4; ++i) {
            product[4 * j + i] = m1.m[i] * column[0] + m1.m[4 + i] * column[1] + m1.m[8 + i] * column[2] +
                                 m1.m[12 + i] * column[3];
        }
    }
    std::memcpy(dst->m, product, sizeof(product));
}

void Mat4::multiply(const Mat4& mat) {
    multiply(*this, mat, this);
}

void Mat4::rotate(const Quaternion& q) {
    Mat4 r;
    createRotation(q, &r);
    multiply(*this, r, this);
}

// The fourth column is left alone, so the translation keeps its length.
void Mat4::scale(const Vec3& s) {
    // Right-multiplying by a diagonal scales the first three columns.
    for (int i = 0; i < 4; ++i) {
        m[i] *= s.x;
        m[4 + i] *= s.y;
        m[8 + i] *= s.z;
    }
}

// There is no division by w and the fourth row is ignored, so this does not finish a perspective
// projection. The inputs arrive by value, which lets transformPoint use one point as both source
// and destination.
void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const {
    const float rx = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    const float ry = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    const float rz = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst->x = rx;
    dst->y = ry;
    dst->z = rz;
}

void Mat4::transformVector(const Vec4& vector, Vec4* dst) const {
    // Copied first because the one-argument overload passes the same vector as source and dst;
    // otherwise the new x would feed into y, z and w.
    const float x = vector.x;
    const float y = vector.y;
    const float z = vector.z;
    const float w = vector.w;
    dst->x = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    dst->y = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    dst->z = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst->w = x * m[3] + y * m[7] + z * m[11] + w * m[15];
}

}  // namespace stage
