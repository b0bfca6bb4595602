#pragma once

// The frame benchmarks' texture: 32 x 32 opaque pixels, red and blue fixed, green graded
// across each row, cached in the director's texture cache under `key`.
#include <cstdint>
#include <vector>

#include "stage/platform/Image.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"

namespace stage::bench {

inline Texture2D* gradedTexture32(const char* key, uint8_t red, uint8_t blue) {
    std::vector<unsigned char> pixels(32 * 32 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = red;
        pixels[i + 1] = static_cast<unsigned char>(i / 4 % 32 * 8);
        pixels[i + 2] = blue;
        pixels[i + 3] = 255;
    }
    auto* image = new Image();
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 32, 32, 8);
    Texture2D* made = Director::getInstance()->getTextureCache()->addImage(image, key);
    image->release();
    return made;
}

}  // namespace stage::bench
