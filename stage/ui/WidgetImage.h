#pragma once

#include "stage/foundation/math/Geometry.h"
#include "stage/ui/Widget.h"

#include <string>

namespace stage {
class Node;
class Sprite;
}  // namespace stage

namespace stage::ui {

// Loading and shaping the image renderers of the leaf widgets (check box, slider, loading
// bar): a renderer is a plain sprite or, with nine-slice on, a nine-slice sprite.
class WidgetImage {
public:
    // Loads `name` into the sprite: an image file (LOCAL) or a sprite frame (PLIST); any
    // other type loads nothing. A file that does not load leaves the sprite's blank image
    // and a log line (the sprite's own rule).
    static void loadSprite(Sprite* sprite, const std::string& name, Widget::TextureResType type);
    // As loadSprite, or into a nine-slice sprite when `nineSlice` is set (the renderer
    // must then be one).
    static void load(Node* renderer, bool nineSlice, const std::string& name, Widget::TextureResType type);
    // Shows only the first `width` points of the sprite's current texture rectangle (its
    // left part as drawn unflipped). A width that is not finite or below 0 counts as 0.
    static void cropWidth(Sprite* sprite, float width);
    // The scale that stretches `texture` to `content`, or (1, 1) when the texture has no
    // area or a quotient is not finite.
    static Vec2 stretchScale(const Size& content, const Size& texture);
    // Sets `renderer`'s scale to stretchScale(content, texture); returns whether the
    // texture had an area (the callers skip their re-centring otherwise).
    static bool stretch(Node* renderer, const Size& content, const Size& texture);
    // The size rule after a widget's nine-slice renderer was switched on or off: on, the
    // widget uses its custom size and `previousIgnoreSize` keeps the setting it had; off,
    // that setting comes back.
    static void switchNineSliceSize(Widget* widget, bool nineSliceOn, bool& previousIgnoreSize);
};

}  // namespace stage::ui
