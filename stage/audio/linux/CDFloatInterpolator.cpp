/*
 * Computes a value between two ends for a progress t, on a curve chosen by number.
 */
#include "stage/audio/linux/CDFloatInterpolator.h"

#include <cmath>

namespace sound {

bool CDFloatInterpolator::init(int type, float startVal, float endVal) {
    _interpolationType = type;
    _start = startVal;
    _end = endVal;
    return true;
}

float CDFloatInterpolator::interpolate(float t) const {
    // Written as a negation so that a NaN t also ends here.
    if (!(t < 1.0f)) return _end;
    const float delta = _end - _start;
    switch (_interpolationType) {
    case 0: return _start + delta * t;
    case 1: return _start + delta * t * t * (3.0f - 2.0f * t);
    case 2:
        if (_end > _start) {
            // At t = 0 the formula below gives 2^-10 - 0.001, about -0.00002, which would start
            // just outside the range.
            if (t == 0.0f) return _start;
            return _start + delta * (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f);
        }
        return _start + delta * (1.0f - std::pow(2.0f, -10.0f * t));
    default: return 0.0f;
    }
}

}  // namespace sound
