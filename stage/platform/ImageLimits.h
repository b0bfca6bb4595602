#pragma once

#include <cstdint>

namespace stage::detail {

// Largest width or height an image decoder allocates pixels for: beyond any texture a GPU
// takes, and small enough that a forged header cannot ask for terabytes.
constexpr uint32_t kMaxImageDimension = 16384;

}  // namespace stage::detail
