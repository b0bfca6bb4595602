#pragma once
// Float to integer conversion of values that come from outside (scripts, files, sizes
// computed from them). A plain cast of a value out of the integer's range, or of NaN, is
// undefined; here out-of-range values take the nearest limit and NaN gives 0.
#include <cmath>
#include <limits>
#include <type_traits>

namespace stage {

template <class Int>
Int clampedCast(double value) {
    static_assert(std::is_integral<Int>::value, "clampedCast converts to integer types");
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    // The largest 64-bit values round up to 2^63 or 2^64 as doubles, so this compares
    // with a bound the integer cannot reach.
    if (value >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

}  // namespace stage
