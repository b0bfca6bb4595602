#pragma once

// Shared set-up of the sprite and batch-node tests: a director whose renderer draws into
// the headless 16 x 16 surface under a pixel projection, and small textures made in code.

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Configuration.h"
#include "stage/platform/Image.h"
#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteBatchNode.h"
#include "support/gl/GLTest.h"
#include "support/gl/SurfaceDirectorLink.h"
#include "TestTexture.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace stage::test {

class SpriteGLTest : public GLTest {
public:
    static inline float s_contentScale = 1.0f;

protected:
    void SetUp() override {
        GLTest::SetUp();
        s_contentScale = 1.0f;
        Director* director = Director::getInstance();
        // An earlier director took the driver facts with it when it went.
        Configuration::getInstance()->gatherGPUInfo();
        // The director's renderer and texture cache, with a window the size of the surface.
        linkDirectorToSurface([] { return s_contentScale; });
        renderer = director->getRenderer();
        renderer->initGLView();
    }

    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director* director = Director::getInstance();
        director->end();
        director->mainLoop();
        setDirectorLink(DirectorLink());
        Configuration::getInstance()->gatherGPUInfo();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A w x h texture (first row = top of the image) coloured by `color(x, y)`.
    Texture2D* texture(int w, int h, const std::function<Color4B(int, int)>& color, bool premultiplied = false) {
        return makeTestTexture(w, h, color, premultiplied);
    }

    Texture2D* solid(int w, int h, Color4B color, bool premultiplied = false) {
        return texture(w, h, [color](int, int) { return color; }, premultiplied);
    }

    // Visits the node as the root of a frame and draws the frame's commands.
    void drawFrame(Node* root, uint32_t flags = Node::FLAGS_TRANSFORM_DIRTY) {
        glClear(GL_COLOR_BUFFER_BIT);
        root->visit(renderer, Mat4::IDENTITY, flags);
        renderer->render();
    }

    Renderer* renderer = nullptr;
};

inline bool sameQuad(const V3F_C4B_T2F_Quad& a, const V3F_C4B_T2F_Quad& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

}  // namespace stage::test
