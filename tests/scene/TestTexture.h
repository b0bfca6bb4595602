#pragma once

// Textures made in code for the scene tests, through the director's texture cache.
#include "stage/scene/Director.h"
#include "stage/foundation/Types.h"
#include "stage/platform/Image.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "support/TestImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace stage::test {

// A w x h texture (first row = top of the image) coloured by `color(x, y)`, cached under
// a key of its own.
inline Texture2D* makeTestTexture(int w, int h, const std::function<Color4B(int, int)>& color,
                                  bool premultiplied = false) {
    static int keys = 0;
    Image* image = makeTestImage(w, h, color, premultiplied);
    EXPECT_NE(image, nullptr);
    if (image == nullptr) return nullptr;
    Texture2D* made = Director::getInstance()->getTextureCache()->addImage(image, "test:" + std::to_string(++keys));
    image->release();
    return made;
}

}  // namespace stage::test
