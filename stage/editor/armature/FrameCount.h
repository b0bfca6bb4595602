#pragma once

#include "stage/foundation/NumericCast.h"

namespace editor {

// Frame counts and indexes come from files: truncation toward zero that saturates instead
// of overflowing, NaN giving 0.
inline int saturatedFrames(double value) { return stage::clampedCast<int>(value); }

// index / (frames - 1), the place of a frame in a movement or track; 0 when the divisor is 0
// or less (a movement of one frame or none).
inline float frameFraction(int frameIndex, int frames) {
    const double divisor = double(frames) - 1.0;
    return divisor > 0.0 ? static_cast<float>(double(frameIndex) / divisor) : 0.0f;
}

}  // namespace editor
