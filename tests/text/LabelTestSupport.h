#pragma once

// Shared set-up of the label tests: a director whose renderer draws into the headless
// 16 x 16 surface under a pixel projection, a bitmap font with known advances and
// coloured cells, and PNG writers for character maps.

#include "TextTestSupport.h"

#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/scene/Node.h"
#include "stage/text/FontAtlasCache.h"
#include "stage/text/FontFNT.h"

#include <functional>

namespace stage::test {

// Writes a w x h PNG coloured by `color(x, y)` (y = 0 is the top row).
inline bool writeColorPNG(const std::string& path, int w, int h, const std::function<Color4B(int, int)>& color) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color4B c = color(x, y);
            unsigned char* p = &pixels[static_cast<size_t>((y * w + x) * 4)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    auto* image = new Image();
    const bool ok = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8) &&
                    image->saveToFile(path, false);
    image->release();
    return ok;
}

// The layout font: line height 20 on a 64 x 64 page.
//   a: cell 8 x 10 red at (0, 0), offsets (1, 2), advance 10
//   b: cell 12 x 10 green at (8, 0), offsets (0, 2), advance 12; kerning a->b is -3
//   space: empty cell, advance 5
//   W: cell 60 x 10 blue at (0, 20), advance 60
//   U+4E00 (CJK): cell 10 x 10 white at (20, 0), advance 10
// Any other character (such as z) is missing.
inline BMFontDescription layoutFont() {
    BMFontDescription d;
    d.lineHeight = 20;
    d.page = "layout.png";
    d.chars = {{97, 0, 0, 8, 10, 1, 2, 10},   {98, 8, 0, 12, 10, 0, 2, 12}, {32, 40, 40, 0, 0, 0, 0, 5},
               {87, 0, 20, 60, 10, 0, 0, 60}, {0x4E00, 20, 0, 10, 10, 0, 0, 10}};
    d.kernings = {{97, 98, -3}};
    return d;
}

inline Color4B layoutFontPixel(int x, int y) {
    if (y < 10 && x < 8) return Color4B(255, 0, 0, 255);
    if (y < 10 && x < 20) return Color4B(0, 255, 0, 255);
    if (y < 10 && x < 30) return Color4B(255, 255, 255, 255);
    if (y >= 20 && y < 30 && x < 60) return Color4B(0, 0, 255, 255);
    return Color4B(0, 0, 0, 0);
}

class LabelGLTest : public TextGLTest {
protected:
    void SetUp() override {
        TextGLTest::SetUp();
        RendererServices services;
        services.renderer = [] { return Director::getInstance()->getRenderer(); };
        services.textureCache = [] { return Director::getInstance()->getTextureCache(); };
        services.scheduler = [] { return Director::getInstance()->getScheduler(); };
        services.winSize = [] { return Size(kWidth, kHeight); };
        setRendererServices(services);
        DirectorLink link;
        link.projectionMatrix = [] {
            Mat4 ortho;
            Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &ortho);
            return ortho;
        };
        link.contentScaleFactor = [] { return Director::getInstance()->getContentScaleFactor(); };
        setDirectorLink(link);
        renderer = Director::getInstance()->getRenderer();
        renderer->initGLView();

        FileUtils::getInstance()->addSearchPath(dir.path(), true);
        ASSERT_TRUE(writeFile(dir.file("fonts/layout.fnt"), layoutFont().text()));
        ASSERT_TRUE(writeColorPNG(dir.file("fonts/layout.png"), 64, 64, layoutFontPixel));
    }

    void TearDown() override {
        TextGLTest::TearDown();
        setDirectorLink(DirectorLink());
        FontFNT::purgeCachedData();
    }

    // Visits the node as the root of a frame and draws the frame's commands.
    void drawFrame(Node* root) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        root->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->render();
    }

    // Pixels of the surface matching `match`.
    int countPixels(const std::function<bool(const Pixel&)>& match) {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (match(readPixel(x, y))) ++n;
        return n;
    }

    Renderer* renderer = nullptr;
    TempDir dir;
};

}  // namespace stage::test
