#pragma once

#include <cmath>

namespace stage::ui {

// Float to whole-number conversions that widgets apply to sizes given by their users.
// They truncate toward zero like a cast but never hit the cast's undefined cases.

// The largest float below INT_MAX (INT_MAX itself rounds up to 2^31 as a float).
constexpr float kLargestIntFloat = 2147483520.0f;

// `value` brought into [-kLargestIntFloat, kLargestIntFloat], so that it and its
// truncation survive a cast to int both ways. NaN gives 0.
inline float clampToIntRange(float value) {
    if (std::isnan(value)) return 0;
    if (value > kLargestIntFloat) return kLargestIntFloat;
    if (value < -kLargestIntFloat) return -kLargestIntFloat;
    return value;
}

inline int truncateToInt(float value) { return static_cast<int>(clampToIntRange(value)); }

// The largest float below UINT_MAX.
constexpr float kLargestUnsignedFloat = 4294967040.0f;

// NaN and values not above 0 give 0; values past kLargestUnsignedFloat give it, so the
// result survives a cast to float and back.
inline unsigned int truncateToUnsigned(float value) {
    if (!(value > 0)) return 0;
    if (value > kLargestUnsignedFloat) return static_cast<unsigned int>(kLargestUnsignedFloat);
    return static_cast<unsigned int>(value);
}

}  // namespace stage::ui
