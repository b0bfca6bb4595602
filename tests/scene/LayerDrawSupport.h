#pragma once

// Draws layers through the director's renderer onto the 16 x 16 headless surface, with
// a 2D projection of the same size (one point per pixel).
#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"
#include "stage/scene/Node.h"
#include "support/DirectorHarness.h"
#include "support/gl/GLTest.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

namespace stage::test {

class LayerDrawTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        Director* director = Director::getInstance();
        director->setOpenGLView(FakeGLView::create(kWidth, kHeight));
        director->setProjection(Director::Projection::_2D);
        renderer()->initGLView();
        // The programs read the director's matrices through the renderer's link.
        DirectorLink link;
        link.projectionMatrix = [] {
            return Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        };
        link.modelViewMatrix = [] {
            return Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        };
        setDirectorLink(link);
    }

    void TearDown() override { setDirectorLink(DirectorLink()); }

    static Renderer* renderer() { return Director::getInstance()->getRenderer(); }

    // Clears to `background`, then visits `node` as the root of a frame and renders.
    static void drawOn(Node* node, const Pixel& background = Pixel{0, 0, 0, 0}) {
        glClearColor(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, background[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        node->visit(renderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer()->render();
    }

    DirectorHarness harness;
};

// What the blend stage makes of `src` over `dst` with the factor pair (one, zero,
// source alpha or one minus source alpha), in bytes.
inline Pixel blendBytes(const Pixel& src, const Pixel& dst, GLenum sfactor, GLenum dfactor) {
    const double sa = src[3] / 255.0;
    auto factor = [sa](GLenum f) {
        switch (f) {
            case GL_ONE: return 1.0;
            case GL_SRC_ALPHA: return sa;
            case GL_ONE_MINUS_SRC_ALPHA: return 1.0 - sa;
            default: return 0.0;
        }
    };
    Pixel out{};
    for (int i = 0; i < 4; ++i) {
        const double v = src[i] / 255.0 * factor(sfactor) + dst[i] / 255.0 * factor(dfactor);
        out[i] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    }
    return out;
}

}  // namespace stage::test
