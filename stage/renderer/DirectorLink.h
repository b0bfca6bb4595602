#pragma once

#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Mat4.h"

namespace stage {

// What the renderer reads from the director: the tops of its projection and model-view
// stacks, its frame clock, its content scale factor, and the reset of its matrix stacks;
// and what grids change there: the stacks themselves (0 model-view, 1 projection, as the
// director numbers them), the projection kind (0 2D, 1 3D, 2 custom) and the window size
// in pixels. The director installs its own answers; until it does, the renderer sees
// identity matrices, frame 0 at 1/60 s per frame, scale 1, projection 1, a zero window,
// and stack operations that do nothing.
struct DirectorLink {
    Mat4 (*projectionMatrix)() = nullptr;
    Mat4 (*modelViewMatrix)() = nullptr;
    unsigned int (*totalFrames)() = nullptr;
    double (*animationInterval)() = nullptr;
    float (*contentScaleFactor)() = nullptr;
    void (*resetMatrixStack)() = nullptr;
    void (*pushMatrix)(int stack) = nullptr;
    void (*popMatrix)(int stack) = nullptr;
    void (*loadMatrix)(int stack, const Mat4& matrix) = nullptr;
    int (*projection)() = nullptr;
    // Re-applies the projection of that kind (and the viewport that goes with it).
    void (*setProjection)(int projection) = nullptr;
    Size (*winSizeInPixels)() = nullptr;
};

// Installs the link; null members keep their defaults.
void setDirectorLink(const DirectorLink& link);
// The installed link with every member set (defaults filled in).
const DirectorLink& getDirectorLink();

}  // namespace stage
