#pragma once

// Images made in code for the tests.
#include "stage/foundation/Types.h"
#include "stage/platform/Image.h"

#include <functional>
#include <vector>

namespace stage::test {

// A new w x h RGBA8888 image (first row = top) coloured by `color(x, y)`; the caller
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

}  // namespace stage::test
