/*
 * Checks that clampedCast turns a double into an integer by cutting the fraction towards zero,
 * replacing numbers beyond the target type with its nearest limit, and giving 0 for NaN.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "stage/foundation/NumericCast.h"

namespace stage {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumericCastTest, OutOfRangeTakesTheNearestLimitAndNaNGivesZero) {
    struct Case {
        double value;
        int64_t asInt;
        uint32_t asUnsigned;
        uint8_t asByte;
    };
    // Each row is cast to three types, so one value can fit some and not others: 2147483648 is one
    // past the int maximum, fits uint32_t unchanged and stops at 255 for uint8_t.
    const Case cases[] = {
        {0.0, 0, 0u, 0},
        {12.9, 12, 12u, 12},
        {-12.9, -12, 0u, 0},
        {255.5, 255, 255u, 255},
        {5.47608e11, std::numeric_limits<int>::max(), std::numeric_limits<uint32_t>::max(), 255},
        {-4e9, std::numeric_limits<int>::min(), 0u, 0},
        {2147483648.0, std::numeric_limits<int>::max(), 2147483648u, 255},
        {kInf, std::numeric_limits<int>::max(), std::numeric_limits<uint32_t>::max(), 255},
        {-kInf, std::numeric_limits<int>::min(), 0u, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0u, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clampedCast<int>(c.value), c.asInt) << c.value;
        EXPECT_EQ(clampedCast<uint32_t>(c.value), c.asUnsigned) << c.value;
        EXPECT_EQ(clampedCast<uint8_t>(c.value), c.asByte) << c.value;
    }
}

TEST(NumericCastTest, SixtyFourBitLimitsAreReachedWithoutOverflow) {
    EXPECT_EQ(clampedCast<int64_t>(1e19), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(clampedCast<int64_t>(-1e19), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(clampedCast<uint64_t>(1e20), std::numeric_limits<uint64_t>::max());
    // 2^53 is exactly representable as a double, so it must come through unchanged.
    EXPECT_EQ(clampedCast<int64_t>(9007199254740992.0), int64_t{9007199254740992});
}

}  // namespace
}  // namespace stage
