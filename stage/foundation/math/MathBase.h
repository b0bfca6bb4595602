#pragma once

// Tolerances and constants shared by the math types.
namespace stage {

// Below this a length or determinant counts as zero: nothing is divided by it.
constexpr float MATH_TOLERANCE = 2e-37f;

// Pi and half pi as the single-precision code computes with them.
constexpr float MATH_PI_FLOAT = 3.1415927f;
constexpr float MATH_HALF_PI_FLOAT = 1.5707964f;

}  // namespace stage
