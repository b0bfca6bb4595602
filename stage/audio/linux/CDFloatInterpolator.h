#pragma once
// Moves a value from start to end along a curve: 0 linear, 1 S-curve, 2 exponential.
#include "stage/foundation/Ref.h"

namespace sound {

class CDFloatInterpolator : public stage::Ref {
public:
    bool init(int type, float startVal, float endVal);
    // The value at t in 0..1; the end value at t >= 1 or t not a number.
    float interpolate(float t) const;

    float start() const { return _start; }
    void setStart(float start) { _start = start; }
    float end() const { return _end; }
    void setEnd(float end) { _end = end; }
    int interpolationType() const { return _interpolationType; }
    void setInterpolationType(int type) { _interpolationType = type; }

private:
    float _start = 0.0f;
    float _end = 0.0f;
    int _interpolationType = 0;
};

}  // namespace sound
