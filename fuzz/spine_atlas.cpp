// Skeleton atlases: any bytes as atlas text are read into pages and regions (page images
// named relative to the scratch folder, which holds a 16 x 16 "page.png"); every region
// must name a page of the atlas, and mapped regions of a sized page must have finite
// texture coordinates.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "SpineFuzz.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/spine/runtime/Atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!stage::fuzz::spinePageReady()) std::abort();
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
