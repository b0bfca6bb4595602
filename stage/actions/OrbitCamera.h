#pragma once

#include "stage/actions/ActionCamera.h"

namespace stage {

// Moves the camera's eye over a sphere round the centre: the radius (in units of
// FLT_EPSILON), the angle from the z axis (angle Z, degrees) and the angle in the x-y
// plane from the x axis (angle X, degrees) each run from their start by their delta.
class OrbitCamera : public ActionCamera {
public:
    // A radius, angle Z or angle X that is NaN is taken from the eye at start. Null when
    // a delta is not a finite number, the radius or an angle is infinite, or the duration is NaN.
    static OrbitCamera* create(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                               float angleX, float deltaAngleX);

    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                          float deltaAngleX);

    // The spherical coordinates of the eye about the centre: the radius in units of
    // FLT_EPSILON, the zenith and azimuth in radians.
    void sphericalRadius(float* newRadius, float* zenith, float* azimuth);

    // The same duration and six values (NaN values taken at a start as they were taken);
    // default camera vectors.
    OrbitCamera* clone() const override;
    void startWithTarget(Node* target) override;
    // Leaves the camera where the eye would not be a finite point.
    void update(float t) override;

protected:
    OrbitCamera() = default;

    float _radius = 0;
    float _deltaRadius = 0;
    float _angleZ = 0;
    float _deltaAngleZ = 0;
    float _angleX = 0;
    float _deltaAngleX = 0;
    float _radZ = 0;
    float _radDeltaZ = 0;
    float _radX = 0;
    float _radDeltaX = 0;
};

}  // namespace stage
