/*
 * Turns a radius and two angles into an eye position around _center. initWithDuration stores the
 * values and converts the deltas to radians; startWithTarget fills in missing start values from
 * the current eye through sphericalRadius, then converts the start angles. update interpolates all
 * three and calls updateTransform. It needs a start before it, because _radZ and _radX are set
 * only there.
 */
#include "stage/actions/OrbitCamera.h"
#include "stage/foundation/math/MathBase.h"

#include "stage/actions/ActionSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace stage {
namespace {

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;
// sphericalRadius multiplies by this and update by FLT_EPSILON, so the two cancel: an eye 1 unit
// from the centre has a radius of 8388608.
constexpr float kInverseEpsilon = 8388608.0f;  // 1 / FLT_EPSILON

}  // namespace

OrbitCamera* OrbitCamera::create(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX) {
    auto* action = new (std::nothrow) OrbitCamera();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, radius, deltaRadius, angleZ,
                                                                          deltaAngleZ, angleX, deltaAngleX));
}

bool OrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX) {
    // NaN is the "take it from the eye" marker of the three start values; anything else
    // not finite would put the eye nowhere.
    if (!std::isfinite(deltaRadius) || !std::isfinite(deltaAngleZ) || !std::isfinite(deltaAngleX)) return false;
    if (std::isinf(radius) || std::isinf(angleZ) || std::isinf(angleX)) return false;
    if (std::isnan(t)) return false;  // would never end
    ActionInterval::initWithDuration(t);
    _radius = radius;
    _deltaRadius = deltaRadius;
    _angleZ = angleZ;
    _deltaAngleZ = deltaAngleZ;
    _angleX = angleX;
    _deltaAngleX = deltaAngleX;
    _radDeltaZ = deltaAngleZ * kRadiansPerDegree;
    _radDeltaX = deltaAngleX * kRadiansPerDegree;
    return true;
}

void OrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth) {
    const Vec3 e = _eye - _center;
    float r = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    float s = std::sqrt(e.x * e.x + e.y * e.y);
    // With the eye on the z axis through the centre, 0 / 0 would make the azimuth NaN; the
    // substitute gives 0 instead. An eye exactly at the centre likewise gets a zenith of pi / 2.
    if (s == 0.0f) s = FLT_EPSILON;
    if (r == 0.0f) r = FLT_EPSILON;
    // Rounding in squares near the underflow limit can take a ratio past 1.
    *zenith = std::acos(std::clamp(e.z / r, -1.0f, 1.0f));
    *azimuth = std::asin(std::clamp(e.y / s, -1.0f, 1.0f));
    // asin covers only the half plane where x is not negative, so the other half is mirrored: an
    // offset of (-1, 1, 0) gives 45 degrees from asin and 135 after this step.
    if (e.x < 0) *azimuth = MATH_PI_FLOAT - *azimuth;
    *newRadius = r * kInverseEpsilon;
}

OrbitCamera* OrbitCamera::clone() const {
    return create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

void OrbitCamera::startWithTarget(Node* target) {
    ActionCamera::startWithTarget(target);
    float r, zenith, azimuth;
    sphericalRadius(&r, &zenith, &azimuth);
    // The value taken replaces the NaN marker, so a second start reuses it and does not read the
    // eye again.
    if (std::isnan(_radius)) _radius = r;
    if (std::isnan(_angleZ)) _angleZ = zenith * kDegreesPerRadian;
    if (std::isnan(_angleX)) _angleX = azimuth * kDegreesPerRadian;
    // Must follow the NaN replacement above, since update reads only these radian copies.
    _radZ = _angleZ * kRadiansPerDegree;
    _radX = _angleX * kRadiansPerDegree;
}

void OrbitCamera::update(float t) {
    const float r = (_radius + _deltaRadius * t) * FLT_EPSILON;
    const float za = _radZ + _radDeltaZ * t;
    const float xa = _radX + _radDeltaX * t;
    // With a radius of 8388608, za at 90 degrees and xa at 0, the eye lies 1 unit from the centre
    // along x.
    const Vec3 eye(_center.x + r * (std::sin(za) * std::cos(xa)), _center.y + r * (std::sin(za) * std::sin(xa)),
                   r * std::cos(za) + _center.z);
    // Finite inputs can still overflow: a radius and a delta of 3e38 each add up to infinity at t
    // = 1. The last good eye is then kept.
    if (!std::isfinite(eye.x) || !std::isfinite(eye.y) || !std::isfinite(eye.z)) return;
    _eye = eye;
    updateTransform();
}

}  // namespace stage
