#pragma once

namespace stage {
namespace utils {

// The smallest power of two >= x (0 for x <= 0; texture sizes).
int stNextPOT(int x);

// C atof over at most the first 255 bytes of str, with the text cut seven digits after its
// decimal point. Null gives 0.
double atof(const char* str);

}  // namespace utils

using utils::stNextPOT;

}  // namespace stage
