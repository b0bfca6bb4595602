/*
 * Keeps one process-wide set of getter functions and answers each query by calling the matching
 * getter at that moment, so nothing is cached here and a newly installed set takes effect on the
 * next call.
 */
#include "stage/renderer/RendererServices.h"

#include "stage/renderer/TextureCache.h"

namespace stage {

namespace {
RendererServices s_services;
}

void setRendererServices(const RendererServices& services) {
    // Replaces the whole set: a getter left null in the argument is uninstalled.
    s_services = services;
}

Renderer* currentRenderer() {
    return s_services.renderer != nullptr ? s_services.renderer() : nullptr;
}

Scheduler* currentScheduler() {
    return s_services.scheduler != nullptr ? s_services.scheduler() : nullptr;
}

Size currentWinSize() {
    return s_services.winSize != nullptr ? s_services.winSize() : Size::ZERO;
}

TextureCache* currentTextureCache() {
    return s_services.textureCache != nullptr ? s_services.textureCache() : nullptr;
}

Texture2D* addImageToCurrentCache(const std::string& path) {
    TextureCache* cache = currentTextureCache();
    return cache != nullptr ? cache->addImage(path) : nullptr;
}

}  // namespace stage
