#pragma once

// Draws the drawing nodes through the director's renderer onto the 16 x 16 headless
// surface under a 2D projection of the same size (one point per pixel), with the
// director's full link installed (matrix stacks, projection, window size) and a view
// whose viewport changes reach GL.
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Configuration.h"
#include "stage/scene/Director.h"
#include "stage/platform/Image.h"
#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Node.h"
#include "stage/scene/Sprite.h"
#include "support/DirectorHarness.h"
#include "support/gl/GLTest.h"
#include "TestTexture.h"

#include <GLES2/gl2.h>

#include <functional>
#include <string>
#include <vector>

namespace stage::test {

// A fake view that applies its viewport to GL, as the platform view does.
class ViewportGLView : public FakeGLView {
public:
    static ViewportGLView* create(float width, float height) {
        auto* view = new ViewportGLView();
        view->setFrameSize(width, height);
        view->autorelease();
        return view;
    }
    void setViewPortInPoints(float x, float y, float w, float h) override {
        glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    }
};

class DrawingTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        Configuration::getInstance()->gatherGPUInfo();
        Director* director = Director::getInstance();
        director->setOpenGLView(ViewportGLView::create(kWidth, kHeight));
        // Invalidating the state cache resets the director's matrices: project afterwards.
        GL::invalidateStateCache();
        director->setProjection(Director::Projection::_2D);
        renderer()->initGLView();
    }

    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    static Renderer* renderer() { return Director::getInstance()->getRenderer(); }

    // Clears the surface (colour, depth and stencil), visits `node` as the root of a
    // frame and renders it.
    static void drawOn(Node* node) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        renderer()->clearDrawStats();
        node->visit(renderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer()->render();
        renderer()->clean();
    }

    // A w x h texture (first row = top of the image) coloured by `color(x, y)`.
    static Texture2D* texture(int w, int h, const std::function<Color4B(int, int)>& color) {
        return makeTestTexture(w, h, color);
    }
    static Texture2D* solid(int w, int h, Color4B color) {
        return texture(w, h, [color](int, int) { return color; });
    }

    // A sprite of four coloured quadrants filling the surface: red and green on top, blue
    // and yellow below.
    static Sprite* quadrantsSprite() {
        auto* sprite = Sprite::createWithTexture(texture(16, 16, [](int x, int y) {
            if (y < 8) return x < 8 ? Color4B(255, 0, 0, 255) : Color4B(0, 255, 0, 255);
            return x < 8 ? Color4B(0, 0, 255, 255) : Color4B(255, 255, 0, 255);
        }));
        sprite->setPosition(Vec2(8, 8));
        return sprite;
    }

    // Every pixel of the surface, rows from the bottom.
    static std::vector<Pixel> surface() {
        std::vector<Pixel> pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) pixels.push_back(readPixel(x, y));
        return pixels;
    }

    // Counts the pixels of the surface whose colour is near `color`.
    static int countNear(const Pixel& color, int tolerance = 8) {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (PixelNear(readPixel(x, y), color, tolerance)) n++;
        return n;
    }

    DirectorHarness harness;
};

}  // namespace stage::test
