// Property-list text forms of points, sizes and rectangles.
#include "stage/foundation/math/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    stage::PointFromString(text);
    stage::SizeFromString(text);
    stage::RectFromString(text);
    return 0;
}
