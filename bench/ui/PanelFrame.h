/*
 * Builds a bordered image in memory on the first call and registers it as a sprite frame, whose
 * name callers pass as a PLIST background; later calls only return that name.
 */
#pragma once

// The nine-slice background the widget benchmarks draw their panels and list items with.
#include "stage/platform/Image.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"

#include <vector>

namespace stage::bench {

// A 48 x 48 panel image with 12-point borders, as a sprite frame.
inline const char* panelFrame() {
    static const char* name = [] {
        const int size = 48;
        std::vector<unsigned char> pixels(static_cast<size_t>(size * size * 4));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Pixels 0 to 11 and 36 to 47 on either axis are border, so 12 to 35 form the 24 x
                // 24 middle that the benchmarks' cap insets name.
                const bool border = x < 12 || x >= 36 || y < 12 || y >= 36;
                unsigned char* p = &pixels[static_cast<size_t>((y * size + x) * 4)];
                p[0] = border ? 200 : 40;
                p[1] = border ? 160 : 40;
                p[2] = border ? 60 : 90;
                p[3] = 255;
            }
        // The image comes from new, not from the pool, so this function must release its own
        // reference once the texture has been made.
        auto* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), size, size, 8, false);
        Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image, "bench:ui-panel");
        image->release();
        SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 48, 48)),
                                                        "bench-ui-panel");
        return "bench-ui-panel";
    }();
    return name;
}

}  // namespace stage::bench
