#pragma once

#include <climits>
#include <cmath>

namespace stage::ui {

// Float to whole-number conversions that widgets apply to sizes given by their users.
// They truncate toward zero like a cast but never hit the cast's undefined cases: NaN
// gives 0 and values past the target's range give its nearest end.

inline int truncateToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<float>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<float>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

inline unsigned int truncateToUnsigned(float value) {
    if (!(value > 0)) return 0;
    if (value >= static_cast<float>(UINT_MAX)) return UINT_MAX;
    return static_cast<unsigned int>(value);
}

}  // namespace stage::ui
