#pragma once

// What the skeleton fuzz targets share: a headless GL context with the director's
// renderer and texture cache, and a 16 x 16 white "page.png" in the scratch folder.
#include <cstdlib>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "stage/foundation/Configuration.h"
#include "stage/platform/Image.h"
#include "stage/platform/linux/HeadlessGLContext.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"

namespace stage::fuzz {

inline bool spinePageReady() {
    static HeadlessGLContext context;
    static const bool ready = [] {
        if (!context.init(16, 16) || !context.makeCurrent()) return false;
        Configuration::getInstance()->gatherGPUInfo();
        Director::getInstance()->getRenderer()->initGLView();
        std::vector<unsigned char> pixels(16 * 16 * 4, 255);
        Image image;
        return image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8, false) &&
               image.saveToFile(std::string(scratchFolder()) + "/page.png", false);
    }();
    return ready;
}

}  // namespace stage::fuzz
