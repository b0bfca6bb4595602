#include "stage/foundation/Utils.h"

#include <cstdlib>
#include <cstring>

namespace stage {
namespace utils {

namespace {
constexpr size_t kAtofBufferSize = 256;
// The point itself plus seven digits.
constexpr size_t kKeptAfterPoint = 8;
}  // namespace

int stNextPOT(int x) {
    // Smear the highest set bit of x - 1 into every lower bit, then step to the next power.
    unsigned int v = static_cast<unsigned int>(x) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    v += 1;
    // Negative x smears to all ones and wraps to 0.
    return static_cast<int>(v);
}

double atof(const char* str) {
    if (!str) return 0.0;
    char buf[kAtofBufferSize];
    std::strncpy(buf, str, kAtofBufferSize - 1);
    buf[kAtofBufferSize - 1] = '\0';
    if (const char* dot = std::strchr(buf, '.')) {
        size_t pos = static_cast<size_t>(dot - buf);
        if (pos + kKeptAfterPoint < kAtofBufferSize) buf[pos + kKeptAfterPoint] = '\0';
    }
    return std::atof(buf);
}

}  // namespace utils
}  // namespace stage
