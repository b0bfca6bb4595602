#pragma once

#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/ui/Widget.h"

#include <string>

namespace stage {
class Node;
class Sprite;
}  // namespace stage

namespace stage::ui {

// What the image-bearing widgets share about an image renderer that is a plain `Sprite`
// or, with nine-slice on, an `extension::Scale9Sprite`: making one, loading a named
// image into it, flipping, cropping and stretching it.
class ImageRenderer {
public:
    // A new autoreleased `Scale9Sprite` (nineSlice) or `Sprite`.
    static Node* create(bool nineSlice);

    // Loads `name` into the sprite: an image file (LOCAL) or a sprite frame (PLIST); any
    // other type loads nothing. A name that does not load leaves the sprite's blank image
    // and a log line (the sprite's own rule). Null is ignored.
    static void loadSprite(Sprite* sprite, const std::string& name, Widget::TextureResType type);

    // As loadSprite, or into a nine-slice renderer when `nineSlice` is set (the renderer
    // must then be one); loading leaves a nine-slice renderer with zero cap insets.
    static void load(Node* renderer, bool nineSlice, const std::string& name, Widget::TextureResType type);
    // As above, then a nine-slice renderer takes `capInsets` whatever the type.
    static void load(Node* renderer, bool nineSlice, const std::string& name, Widget::TextureResType type,
                     const Rect& capInsets);

    // A nine-slice renderer flips through a scale of -1 on that axis (1 when not
    // flipped); a sprite through its own flip flag. Null is ignored.
    static void setFlippedX(Node* renderer, bool nineSlice, bool flipped);
    static void setFlippedY(Node* renderer, bool nineSlice, bool flipped);

    // Shows only the first `width` points of the sprite's current texture rectangle (its
    // left part as drawn unflipped). A width that is not finite or below 0 counts as 0.
    static void cropWidth(Sprite* sprite, float width);

    // Scales `renderer` per axis so an image of `imageSize` fills `size`. An image
    // without area (width or height not above 0) or a scale that is not finite gives
    // scale 1 instead and the result false; the renderer is not moved either way.
    // `scale` (may be null) gets the scale applied when the result is true.
    static bool stretch(Node* renderer, const Size& imageSize, const Size& size, Vec2* scale = nullptr);

    // Fits a plain renderer showing an image of `imageSize` to a widget of `size`: scale
    // 1 when the widget ignores its custom size, else as stretch; then centres it. When
    // stretch fails the renderer stays at scale 1, is not moved, and the result is false.
    // `scale` (may be null) gets the scale applied when the result is true.
    static bool fit(Node* renderer, const Size& imageSize, const Size& size, bool ignoreSize, Vec2* scale);

    // The size setting of a widget whose image just switched to nine-slice (`nineSlice`)
    // or back: on, the widget uses its custom size and `earlierIgnoreSize` gets the
    // setting it had; off, that earlier setting is given back.
    static void switchSizeSetting(Widget* widget, bool nineSlice, bool* earlierIgnoreSize);

    // The centre of a box of `size`.
    static Vec2 centreOf(const Size& size) { return Vec2(size.width * 0.5f, size.height * 0.5f); }
};

}  // namespace stage::ui
