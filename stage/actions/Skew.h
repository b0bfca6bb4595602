#pragma once

#include "stage/actions/ActionInterval.h"

namespace stage {

// Skews the target to angles in degrees. The start skew is reduced to within 180 degrees
// on X and 360 on Y, and the way to the end wrapped to the shorter side.
class SkewTo : public ActionInterval {
public:
    static SkewTo* create(float duration, float sx, float sy);

    bool initWithDuration(float t, float sx, float sy);

    SkewTo* clone() const override;
    // Null: an absolute change has no reverse.
    SkewTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    SkewTo() = default;

    float _skewX = 0;  // the amounts of a SkewBy; SkewTo does not read them
    float _skewY = 0;
    float _startSkewX = 0;
    float _startSkewY = 0;
    float _endSkewX = 0;
    float _endSkewY = 0;
    float _deltaX = 0;
    float _deltaY = 0;
};

// Skews the target by angles in degrees, from its reduced start skew.
class SkewBy : public SkewTo {
public:
    static SkewBy* create(float duration, float deltaSkewX, float deltaSkewY);

    bool initWithDuration(float t, float sx, float sy);

    SkewBy* clone() const override;
    // The negated amounts.
    SkewBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    SkewBy() = default;
};

}  // namespace stage
