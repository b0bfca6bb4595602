#pragma once

// Tolerances shared by the math types.
namespace stage {

// Below this a length or determinant counts as zero: nothing is divided by it.
constexpr float MATH_TOLERANCE = 2e-37f;

}  // namespace stage
