#include "stage/platform/PlatformDirectorLink.h"

namespace stage {

namespace {

GLView* noView() { return nullptr; }
void nothing() {}
void ignoreDesignSize(const Size&) {}
void ignoreEvent(Event*) {}

PlatformDirectorLink withDefaults(const PlatformDirectorLink& link) {
    PlatformDirectorLink result = link;
    if (result.openGLView == nullptr) result.openGLView = noView;
    if (result.drawScene == nullptr) result.drawScene = nothing;
    if (result.mainLoop == nullptr) result.mainLoop = nothing;
    if (result.runMainLoopFunctions == nullptr) result.runMainLoopFunctions = nothing;
    if (result.designResolutionChanged == nullptr) result.designResolutionChanged = ignoreDesignSize;
    if (result.dispatchEvent == nullptr) result.dispatchEvent = ignoreEvent;
    return result;
}

PlatformDirectorLink& installed() {
    static PlatformDirectorLink link = withDefaults(PlatformDirectorLink());
    return link;
}

}  // namespace

// Replaces the whole link: a member left null goes back to its default, not to what was installed
// before. References returned earlier see the change.
void setPlatformDirectorLink(const PlatformDirectorLink& link) {
    installed() = withDefaults(link);
}

const PlatformDirectorLink& getPlatformDirectorLink() {
    return installed();
}

}  // namespace stage
