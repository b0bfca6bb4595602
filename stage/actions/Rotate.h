#pragma once

#include "stage/actions/ActionInterval.h"
#include "stage/foundation/math/Vec3.h"

namespace stage {

// Turns the target to an angle in degrees, the short way round from its start angle
// (which is reduced to one turn; the end angle is not).
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float dstAngle);
    static RotateTo* create(float duration, float dstAngleX, float dstAngleY);

    bool initWithDuration(float duration, float dstAngleX, float dstAngleY);

    RotateTo* clone() const override;
    // Null: an absolute change has no reverse.
    RotateTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateTo() = default;

    float _dstAngleX = 0;
    float _startAngleX = 0;
    float _diffAngleX = 0;
    float _dstAngleY = 0;
    float _startAngleY = 0;
    float _diffAngleY = 0;
};

// Turns the target by an angle in degrees (per axis, or per axis of the 3D rotation).
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleX, float deltaAngleY);
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);

    bool initWithDuration(float duration, float deltaAngleX, float deltaAngleY);
    bool initWithDuration(float duration, const Vec3& deltaAngle3D);

    RotateBy* clone() const override;
    // The negated amounts.
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy() = default;

    float _angleX = 0;
    float _startAngleX = 0;
    float _angleY = 0;
    float _startAngleY = 0;
    bool _is3D = false;
    Vec3 _angle3D;
    Vec3 _startAngle3D;
};

}  // namespace stage
