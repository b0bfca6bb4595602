// Skeleton atlases: any bytes as atlas text are read into pages and regions (page images
// named relative to the scratch folder, which holds a 16 x 16 "page.png"); every region
// must name a page of the atlas, and mapped regions of a sized page must have finite
// texture coordinates.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Configuration.h"
#include "stage/platform/Image.h"
#include "stage/platform/linux/HeadlessGLContext.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"
#include "stage/spine/runtime/Atlas.h"

namespace {

bool atlasReady() {
    static stage::HeadlessGLContext context;
    static const bool made = [] {
        if (!context.init(16, 16) || !context.makeCurrent()) return false;
        stage::Configuration::getInstance()->gatherGPUInfo();
        stage::Director::getInstance()->getRenderer()->initGLView();
        std::vector<unsigned char> pixels(16 * 16 * 4, 255);
        stage::Image image;
        return image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8, false) &&
               image.saveToFile(std::string(stage::fuzz::scratchFolder()) + "/page.png", false);
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!atlasReady()) std::abort();
    if (size > 1 << 20) return 0;
    spAtlas* atlas = spAtlas_create(reinterpret_cast<const char*>(data), static_cast<int>(size), stage::fuzz::scratchFolder());
    if (atlas != nullptr) {
        for (spAtlasRegion* region = atlas->regions; region; region = region->next) {
            bool found = false;
            for (spAtlasPage* page = atlas->pages; page; page = page->next) found = found || page == region->page;
            if (!found || region->name == nullptr) std::abort();
            if (!std::isfinite(region->u) || !std::isfinite(region->v2)) std::abort();
            if (spAtlas_findRegion(atlas, region->name) == nullptr) std::abort();
        }
        spAtlas_dispose(atlas);
    }
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
