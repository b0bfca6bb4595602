/*
 * Puts images into the sprites that draw a widget and fits them to the widget's size. Loading goes
 * through either a plain sprite or a nine-slice one, chosen by a flag from the caller, while
 * cropping and stretching work on what was loaded. Nothing is kept between calls: the nine-slice
 * switch stores the earlier size setting in a variable the caller owns.
 */
#include "stage/ui/WidgetImage.h"

#include "stage/extension/Scale9Sprite.h"
#include "stage/scene/Sprite.h"

#include <cmath>

namespace stage::ui {

void WidgetImage::loadSprite(Sprite* sprite, const std::string& name, Widget::TextureResType type) {
    switch (type) {
        case Widget::TextureResType::LOCAL: sprite->setTexture(name); break;
        case Widget::TextureResType::PLIST: sprite->setSpriteFrame(name); break;
        default: break;
    }
}

void WidgetImage::load(Node* renderer, bool nineSlice, const std::string& name, Widget::TextureResType type) {
    if (!nineSlice) {
        loadSprite(static_cast<Sprite*>(renderer), name, type);
        return;
    }
    // The cast is unchecked, so the flag must match the renderer's real class.
    auto* nine = static_cast<extension::Scale9Sprite*>(renderer);
    switch (type) {
        case Widget::TextureResType::LOCAL: nine->initWithFile(name); break;
        case Widget::TextureResType::PLIST: nine->initWithSpriteFrameName(name); break;
        default: break;
    }
}

void WidgetImage::cropWidth(Sprite* sprite, float width) {
    Rect rect = sprite->getTextureRect();
    rect.size.width = std::isfinite(width) && width > 0 ? width : 0;
    sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
}

Vec2 WidgetImage::stretchScale(const Size& content, const Size& texture) {
    // Written as negated comparisons so that a NaN side also gives (1, 1). Otherwise content
    // 200x50 over texture 100x100 gives (2, 0.5).
    if (!(texture.width > 0) || !(texture.height > 0)) return Vec2(1, 1);
    const Vec2 scale(content.width / texture.width, content.height / texture.height);
    if (!std::isfinite(scale.x) || !std::isfinite(scale.y)) return Vec2(1, 1);
    return scale;
}

bool WidgetImage::stretch(Node* renderer, const Size& content, const Size& texture) {
    const Vec2 scale = stretchScale(content, texture);
    renderer->setScaleX(scale.x);
    renderer->setScaleY(scale.y);
    return texture.width > 0 && texture.height > 0;
}

void WidgetImage::switchNineSliceSize(Widget* widget, bool nineSliceOn, bool& previousIgnoreSize) {
    if (nineSliceOn) {
        // Read before the next call changes it. Call this only on a real switch, since a repeated
        // "on" would record the forced setting.
        const bool before = widget->isIgnoreContentAdaptWithSize();
        widget->ignoreContentAdaptWithSize(false);
        previousIgnoreSize = before;
    } else {
        widget->ignoreContentAdaptWithSize(previousIgnoreSize);
    }
}

}  // namespace stage::ui
