#pragma once

// Tolerances and constants shared by the math types.
namespace stage {

// Below this a length or determinant counts as zero: nothing is divided by it.
constexpr float MATH_TOLERANCE = 2e-37f;

// Pi and half pi as the single-precision code computes with them.
constexpr float MATH_PI_FLOAT = 3.1415927f;
constexpr float MATH_HALF_PI_FLOAT = 1.5707964f;
// Degrees to radians and back, in single precision.
constexpr float MATH_DEG_TO_RAD_FLOAT = 0.017453292f;
constexpr float MATH_RAD_TO_DEG_FLOAT = 57.29578f;

}  // namespace stage
