/*
 * Gives image-bearing widgets one set of operations over two kinds of renderer. The caller passes
 * the renderer with a nine-slice flag, and the flag alone picks the static cast, so it must match
 * the object's real type. Loading, flipping and cropping act on the renderer itself, while fitting
 * works out a scale from the image size and the widget size.
 */
#include "stage/ui/ImageRenderer.h"

#include "stage/extension/Scale9Sprite.h"
#include "stage/scene/Sprite.h"

#include <cmath>

namespace stage::ui {

Node* ImageRenderer::create(bool nineSlice) {
    if (nineSlice) return extension::Scale9Sprite::create();
    return Sprite::create();
}

void ImageRenderer::loadSprite(Sprite* sprite, const std::string& name, Widget::TextureResType type) {
    if (!sprite) return;
    switch (type) {
        case Widget::TextureResType::LOCAL: sprite->setTexture(name); break;
        case Widget::TextureResType::PLIST: sprite->setSpriteFrame(name); break;
        default: break;
    }
}

void ImageRenderer::load(Node* renderer, bool nineSlice, const std::string& name, Widget::TextureResType type) {
    if (!nineSlice) {
        loadSprite(static_cast<Sprite*>(renderer), name, type);
        return;
    }
    if (!renderer) return;
    auto* nine = static_cast<extension::Scale9Sprite*>(renderer);
    switch (type) {
        case Widget::TextureResType::LOCAL: nine->initWithFile(name); break;
        case Widget::TextureResType::PLIST: nine->initWithSpriteFrameName(name); break;
        default: break;
    }
}

void ImageRenderer::load(Node* renderer, bool nineSlice, const std::string& name, Widget::TextureResType type,
                         const Rect& capInsets) {
    load(renderer, nineSlice, name, type);
    if (nineSlice && renderer) static_cast<extension::Scale9Sprite*>(renderer)->setCapInsets(capInsets);
}

void ImageRenderer::setFlippedX(Node* renderer, bool nineSlice, bool flipped) {
    if (!renderer) return;
    if (nineSlice) {
        // Writes the whole x scale, so a nine-slice renderer cannot carry a stretch scale on top
        // of its flip.
        renderer->setScaleX(flipped ? -1.0f : 1.0f);
    } else {
        static_cast<Sprite*>(renderer)->setFlippedX(flipped);
    }
}

void ImageRenderer::setFlippedY(Node* renderer, bool nineSlice, bool flipped) {
    if (!renderer) return;
    if (nineSlice) {
        renderer->setScaleY(flipped ? -1.0f : 1.0f);
    } else {
        static_cast<Sprite*>(renderer)->setFlippedY(flipped);
    }
}

void ImageRenderer::cropWidth(Sprite* sprite, float width) {
    Rect rect = sprite->getTextureRect();
    // NaN and infinity fail the finite test and become 0. The origin stays, so a 100 wide
    // rectangle at x 20 cropped to 40 covers 20 to 60.
    rect.size.width = std::isfinite(width) && width > 0 ? width : 0;
    sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
}

// The widget must already have its new nine-slice state when this runs: ImageView drops a request
// to ignore the custom size while its flag is on, so giving back an earlier true would otherwise
// be lost.
void ImageRenderer::switchSizeSetting(Widget* widget, bool nineSlice, bool* earlierIgnoreSize) {
    if (nineSlice) {
        // The widget's own override stores `false` as the earlier setting: put back the real one.
        const bool ignoreBefore = widget->isIgnoreContentAdaptWithSize();
        widget->ignoreContentAdaptWithSize(false);
        *earlierIgnoreSize = ignoreBefore;
    } else {
        widget->ignoreContentAdaptWithSize(*earlierIgnoreSize);
    }
}

// An image of 50 by 20 in a size of 100 by 10 gets the scale (2, 0.5). A target size of 0 gives
// scale 0, which is finite and so counts as success.
bool ImageRenderer::stretch(Node* renderer, const Size& imageSize, const Size& size, Vec2* scale) {
    const bool hasArea = imageSize.width > 0 && imageSize.height > 0;
    Vec2 applied(1.0f, 1.0f);
    if (hasArea) applied = Vec2(size.width / imageSize.width, size.height / imageSize.height);
    // The division can still overflow to infinity with a tiny image side, or carry a NaN in from
    // the size, so the quotients are tested too.
    if (!hasArea || !std::isfinite(applied.x) || !std::isfinite(applied.y)) {
        renderer->setScale(1.0f);
        return false;
    }
    renderer->setScaleX(applied.x);
    renderer->setScaleY(applied.y);
    if (scale) *scale = applied;
    return true;
}

bool ImageRenderer::fit(Node* renderer, const Size& imageSize, const Size& size, bool ignoreSize, Vec2* scale) {
    Vec2 applied(1.0f, 1.0f);
    // This branch skips the area test, so an image without area still gets centred and the result
    // is true.
    if (ignoreSize) {
        renderer->setScaleX(1.0f);
        renderer->setScaleY(1.0f);
    } else if (!stretch(renderer, imageSize, size, &applied)) {
        return false;
    }
    renderer->setPosition(centreOf(size));
    if (scale) *scale = applied;
    return true;
}

}  // namespace stage::ui
