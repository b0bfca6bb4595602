#pragma once

#include "stage/foundation/math/Mat4.h"

namespace stage {

// What the renderer reads from the director: the tops of its projection and model-view
// stacks, its frame clock, its content scale factor, and the reset of its matrix stacks.
// The director installs its own answers; until it does, the renderer sees identity
// matrices, frame 0 at 1/60 s per frame, scale 1, and a reset that does nothing.
struct DirectorLink {
    Mat4 (*projectionMatrix)() = nullptr;
    Mat4 (*modelViewMatrix)() = nullptr;
    unsigned int (*totalFrames)() = nullptr;
    double (*animationInterval)() = nullptr;
    float (*contentScaleFactor)() = nullptr;
    void (*resetMatrixStack)() = nullptr;
};

// Installs the link; null members keep their defaults.
void setDirectorLink(const DirectorLink& link);
// The installed link with every member set (defaults filled in).
const DirectorLink& getDirectorLink();

}  // namespace stage
