#pragma once

// Shared by the 3D model targets: a headless context with the renderer's programs, a
// fresh file name per input (the bundle reader keeps the path it loaded), and a sprite
// built, animated and drawn from the model, after which every 3D cache is emptied.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ScratchFolder.h"
#include "stage/3d/Animate3D.h"
#include "stage/3d/Animation3D.h"
#include "stage/3d/Mesh.h"
#include "stage/3d/MeshCache.h"
#include "stage/3d/MeshSkin.h"
#include "stage/3d/MeshSkinDataCache.h"
#include "stage/3d/Sprite3D.h"
#include "stage/3d/Sprite3DMaterialCache.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Configuration.h"
#include "stage/platform/linux/HeadlessGLContext.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"

namespace stage::fuzz {

inline bool modelContextReady() {
    static HeadlessGLContext context;
    static const bool ready = [] {
        if (!context.init(16, 16) || !context.makeCurrent()) return false;
        Configuration::getInstance()->gatherGPUInfo();
        Director::getInstance()->getRenderer()->initGLView();
        return true;
    }();
    return ready;
}

// Writes the input under a name not used before in this process.
inline std::string writeModelInput(const uint8_t* data, size_t size, const char* extension) {
    static unsigned counter = 0;
    static std::string previous;
    if (!previous.empty()) std::remove(previous.c_str());
    previous = std::string(scratchFolder()) + "/model-" + std::to_string(counter++) + extension;
    FILE* file = std::fopen(previous.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return previous;
}

// A mesh's indices all name whole vertices of its data.
inline void checkMesh(const Mesh* mesh) {
    const RenderMeshData& data = mesh->getRenderData();
    if (data._vertexSizeBytes <= 0) std::abort();
    const size_t vertices = data._vertexData.size() * 4 / static_cast<size_t>(data._vertexSizeBytes);
    for (unsigned short i : data._indexData)
        if (i >= vertices) std::abort();
}

inline void exerciseSprite(const std::string& path) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    Sprite3D* sprite = Sprite3D::create(path);
    if (sprite != nullptr) {
        checkMesh(sprite->getMesh());
        if (MeshSkin* skin = sprite->getSkin()) {
            if (skin->getMatrixPaletteSize() > 3 * MeshSkin::kMaxSkinBones) std::abort();
            for (ssize_t i = 0; i <= skin->getBoneCount(); ++i) skin->getBoneByIndex(static_cast<unsigned>(i));
        }
        if (Animation3D* animation = Animation3D::create(path)) {
            Animate3D* action = Animate3D::create(animation, 0.1f, 1);
            Animate3D* reversed = Animate3D::create(animation)->reverse();
            for (Animate3D* a : {action, reversed}) {
                a->startWithTarget(sprite);
                a->step(0);
                a->step(0.3f);
            }
        }
        sprite->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->render();
        renderer->clean();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    MeshCache::getInstance()->removeAll();
    Sprite3DMaterialCache::getInstance()->removeAll();
    MeshSkinDataCache::getInstance()->removeAll();
    Animation3DCache::getInstance()->removeAllAnimations();
    Director::getInstance()->getTextureCache()->removeAllTextures();
}

}  // namespace stage::fuzz
