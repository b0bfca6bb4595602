#include "stage/renderer/DirectorLink.h"

namespace stage {

namespace {

Mat4 identityMatrix() { return Mat4::IDENTITY; }
unsigned int noFrames() { return 0; }
double sixtiethOfASecond() { return 1.0 / 60.0; }
float unitScale() { return 1.0f; }
void noReset() {}

DirectorLink withDefaults(const DirectorLink& link) {
    DirectorLink result = link;
    if (result.projectionMatrix == nullptr) result.projectionMatrix = identityMatrix;
    if (result.modelViewMatrix == nullptr) result.modelViewMatrix = identityMatrix;
    if (result.totalFrames == nullptr) result.totalFrames = noFrames;
    if (result.animationInterval == nullptr) result.animationInterval = sixtiethOfASecond;
    if (result.contentScaleFactor == nullptr) result.contentScaleFactor = unitScale;
    if (result.resetMatrixStack == nullptr) result.resetMatrixStack = noReset;
    return result;
}

DirectorLink& installed() {
    static DirectorLink link = withDefaults(DirectorLink());
    return link;
}

}  // namespace

void setDirectorLink(const DirectorLink& link) {
    installed() = withDefaults(link);
}

const DirectorLink& getDirectorLink() {
    return installed();
}

}  // namespace stage
