#include "stage/foundation/Utils.h"

#include <gtest/gtest.h>

#include <string>

namespace stage {
namespace {

TEST(UtilsTest, NextPowerOfTwo) {
    const struct { int in, out; } cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {1024, 1024}, {1025, 2048}, {-5, 0}, {1 << 30, 1 << 30},
    };
    for (const auto& c : cases) EXPECT_EQ(stNextPOT(c.in), c.out) << c.in;
}

TEST(UtilsTest, AtofKeepsSevenDigitsAfterThePoint) {
    EXPECT_DOUBLE_EQ(utils::atof("3.14159265"), 3.1415926);
    EXPECT_DOUBLE_EQ(utils::atof("12"), 12.0);
    EXPECT_DOUBLE_EQ(utils::atof(nullptr), 0.0);
    EXPECT_DOUBLE_EQ(utils::atof(""), 0.0);
    EXPECT_DOUBLE_EQ(utils::atof("abc"), 0.0);
    EXPECT_DOUBLE_EQ(utils::atof("  -0.5xyz"), -0.5);
    EXPECT_DOUBLE_EQ(utils::atof("1.23456789e5"), 1.2345678);  // the exponent is cut off too
}

TEST(UtilsTest, AtofReadsOnlyTheFirst255Bytes) {
    std::string longNumber(300, '1');
    EXPECT_DOUBLE_EQ(utils::atof(longNumber.c_str()), std::stod(std::string(255, '1')));
    // A point too far in to leave room for seven digits is not cut.
    std::string late = std::string(250, '0') + "1.5";
    EXPECT_DOUBLE_EQ(utils::atof(late.c_str()), 1.5);
}

}  // namespace
}  // namespace stage
