#pragma once

// What the particle fuzz targets share: a headless GL context with the director's texture
// cache (systems make textures), and a run of a few frames through whatever system an
// input made, checking the bookkeeping every frame.
#include <cstdlib>

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Configuration.h"
#include "stage/particles/ParticleSystemQuad.h"
#include "stage/platform/linux/HeadlessGLContext.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"

namespace stage::fuzz {

inline bool particleContextReady() {
    static HeadlessGLContext context;
    static const bool ready = [] {
        if (!context.init(16, 16) || !context.makeCurrent()) return false;
        Configuration::getInstance()->gatherGPUInfo();
        Director::getInstance();  // installs the texture cache the systems load into
        return true;
    }();
    return ready;
}

// A few frames of the system; live particles stay within the total, and the quads
// written are the live ones.
inline void runFrames(ParticleSystemQuad* system) {
    if (system == nullptr) return;
    for (float dt : {0.0f, 0.016f, 0.5f, 3.0f}) {
        system->update(dt);
        if (system->getParticleCount() < 0 || system->getParticleCount() > system->getAllocatedParticles() ||
            system->getParticleIdx() != system->getParticleCount())
            std::abort();
    }
    system->setTotalParticles(system->getTotalParticles() / 2);
    system->update(0.016f);
}

// Drops what an input left behind: the autoreleased system and every cached texture.
inline void cleanUp() {
    PoolManager::getInstance()->getCurrentPool()->clear();
    Director::getInstance()->getTextureCache()->removeAllTextures();
}

}  // namespace stage::fuzz
