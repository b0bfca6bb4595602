/*
 * Holds the one table of function pointers through which the renderer reaches the director. Null
 * members are replaced by default functions before a table is stored, so readers can call each
 * member without a null test. Installing replaces the whole table: a member left null goes back to
 * its default rather than keeping the function installed earlier.
 */
#include "stage/renderer/DirectorLink.h"

namespace stage {

namespace {

Mat4 identityMatrix() { return Mat4::IDENTITY; }
unsigned int noFrames() { return 0; }
double sixtiethOfASecond() { return 1.0 / 60.0; }
float unitScale() { return 1.0f; }
void noReset() {}
void noStackChange(int) {}
void noLoad(int, const Mat4&) {}
int threeDimensional() { return 1; }
Size noWindow() { return Size::ZERO; }

DirectorLink withDefaults(const DirectorLink& link) {
    DirectorLink result = link;
    if (result.projectionMatrix == nullptr) result.projectionMatrix = identityMatrix;
    if (result.modelViewMatrix == nullptr) result.modelViewMatrix = identityMatrix;
    if (result.totalFrames == nullptr) result.totalFrames = noFrames;
    if (result.animationInterval == nullptr) result.animationInterval = sixtiethOfASecond;
    if (result.contentScaleFactor == nullptr) result.contentScaleFactor = unitScale;
    if (result.resetMatrixStack == nullptr) result.resetMatrixStack = noReset;
    if (result.pushMatrix == nullptr) result.pushMatrix = noStackChange;
    if (result.popMatrix == nullptr) result.popMatrix = noStackChange;
    if (result.loadMatrix == nullptr) result.loadMatrix = noLoad;
    if (result.projection == nullptr) result.projection = threeDimensional;
    if (result.setProjection == nullptr) result.setProjection = noStackChange;
    if (result.winSizeInPixels == nullptr) result.winSizeInPixels = noWindow;
    return result;
}

// The local static is built on first use, so a read before any install finds the defaults.
DirectorLink& installed() {
    static DirectorLink link = withDefaults(DirectorLink());
    return link;
}

}  // namespace

void setDirectorLink(const DirectorLink& link) {
    installed() = withDefaults(link);
}

// The reference stays valid while the program runs, but a later install changes what it shows.
const DirectorLink& getDirectorLink() {
    return installed();
}

}  // namespace stage
