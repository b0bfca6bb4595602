#include "stage/foundation/math/Quaternion.h"

namespace stage {

const Quaternion& Quaternion::identity() {
    static const Quaternion value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

const Quaternion& Quaternion::zero() {
    static const Quaternion value(0.0f, 0.0f, 0.0f, 0.0f);
    return value;
}

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    slerp(q1.x, q1.y, q1.z, q1.w, q2.x, q2.y, q2.z, q2.w, t, &dst->x, &dst->y, &dst->z, &dst->w);
}

void Quaternion::slerp(float q1x, float q1y, float q1z, float q1w, float q2x, float q2y, float q2z, float q2w,
                       float t, float* dstx, float* dsty, float* dstz, float* dstw) {
    if (t == 0.0f) {
        *dstx = q1x; *dsty = q1y; *dstz = q1z; *dstw = q1w;
        return;
    }
    if (t == 1.0f) {
        *dstx = q2x; *dsty = q2y; *dstz = q2z; *dstw = q2w;
        return;
    }
    if (q1x == q2x && q1y == q2y && q1z == q2z && q1w == q2w) {
        *dstx = q1x; *dsty = q1y; *dstz = q1z; *dstw = q1w;
        return;
    }

    // Interpolate along the shorter arc.
    const float cosTheta = q1w * q2w + q1x * q2x + q1y * q2y + q1z * q2z;
    float alpha = cosTheta >= 0.0f ? 1.0f : -1.0f;
    const float halfY = 1.0f + alpha * cosTheta;

    // Fold t about the middle so both weights come from one series.
    float f2b = t - 0.5f;
    float u = f2b >= 0.0f ? f2b : -f2b;
    float f2a = u - f2b;
    f2b += u;
    u += u;
    float f1 = 1.0f - u;

    // One Newton step for the reciprocal square root behind the half angle.
    float h = 1.09f - (0.476537f - 0.0903321f * halfY) * halfY;
    h *= 1.5f - halfY * h * h;
    const float vers = 1.0f - halfY * h;

    // Polynomial series for the two interpolation weights, in terms of the versine.
    const auto ratio = [vers](float s) {
        return 1.0f + (s - 1.0f) * vers *
                          (-0.33333334f +
                           (s - 4.0f) * vers *
                               (0.033333335f +
                                (s - 9.0f) * vers * (-0.0015873016f + (s - 16.0f) * 0.000044091710f * vers)));
    };
    const float ratio1 = ratio(f1 * f1);
    const float ratio2 = ratio(u * u);

    f1 = f1 * ratio1 * h;
    f2a *= ratio2;
    f2b *= ratio2;
    alpha *= f1 + f2a;
    const float beta = f1 + f2b;

    const float w = alpha * q1w + beta * q2w;
    const float x = alpha * q1x + beta * q2x;
    const float y = alpha * q1y + beta * q2y;
    const float z = alpha * q1z + beta * q2z;

    // First-order correction towards unit length.
    const float k = 1.5f - 0.5f * (w * w + x * x + y * y + z * z);
    *dstw = w * k;
    *dstx = x * k;
    *dsty = y * k;
    *dstz = z * k;
}

}  // namespace stage
