#pragma once

// Textures made in code for the scene tests, through the director's texture cache.
#include "stage/scene/Director.h"
#include "stage/foundation/Types.h"
#include "stage/platform/Image.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace stage::test {

// A w x h image (first row = top of the image) coloured by `color(x, y)`; the caller
// releases it. Null when the image cannot be made.
inline Image* makeTestImage(int w, int h, const std::function<Color4B(int, int)>& color, bool premultiplied = false) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Color4B c = color(x, y);
            unsigned char* p = &pixels[static_cast<size_t>((y * w + x) * 4)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    auto* image = new Image();
    if (!image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8, premultiplied)) {
        image->release();
        return nullptr;
    }
    return image;
}

// A w x h texture (first row = top of the image) coloured by `color(x, y)`, cached under
// a key of its own.
inline Texture2D* makeTestTexture(int w, int h, const std::function<Color4B(int, int)>& color,
                                  bool premultiplied = false) {
    static int keys = 0;
    Image* image = makeTestImage(w, h, color, premultiplied);
    EXPECT_NE(image, nullptr);
    if (!image) return nullptr;
    Texture2D* made = Director::getInstance()->getTextureCache()->addImage(image, "test:" + std::to_string(++keys));
    image->release();
    return made;
}

}  // namespace stage::test
