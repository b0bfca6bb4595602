#pragma once

#include "stage/foundation/math/Geometry.h"

#include <string>

namespace stage {

class Renderer;
class Scheduler;
class Texture2D;
class TextureCache;

// What the render commands, the texture atlas and the texture cache take from the
// director: its renderer (group command ids, the draw-call and vertex counters) and its
// scheduler (the texture cache's per-frame callback). The director installs getters when
// it is created; until then both answer null, group commands get no render queue and
// drawing outside the renderer counts nothing. The window size (in points) is what the
// renderer's culling test measures against; it is zero until installed. Tests install
// their own.
struct RendererServices {
    Renderer* (*renderer)() = nullptr;
    Scheduler* (*scheduler)() = nullptr;
    Size (*winSize)() = nullptr;
    TextureCache* (*textureCache)() = nullptr;
};

void setRendererServices(const RendererServices& services);
// Null when nothing is installed.
Renderer* currentRenderer();
Scheduler* currentScheduler();
Size currentWinSize();
// The director's texture cache, for sprite frames and sheets that load by file name.
TextureCache* currentTextureCache();
// The director's texture cache's texture for a file name; null without a cache or when the
// file cannot be loaded.
Texture2D* addImageToCurrentCache(const std::string& path);

}  // namespace stage
