#pragma once

#include "stage/foundation/math/Geometry.h"

#include <string>

namespace stage {
class Node;
class Sprite;
}  // namespace stage

namespace stage::extension {

// Hue in degrees (0 up to 360; -1 for black and not a number for other greys),
// saturation and value 0..1.
struct HSV {
    double h, s, v;
};

// Each 0..1.
struct RGBA {
    double r, g, b, a;
};

// What the controls share: sprites placed from frame names, colour conversions and the
// union of two rectangles.
class ControlUtils {
public:
    // A sprite of the cached frame, placed and added to `target`; null when the cache has
    // no such frame or there is no target.
    static Sprite* addSpriteToTargetWithPosAndAnchor(const std::string& spriteName, Node* target, const Vec2& pos,
                                                     const Vec2& anchor);
    // Alpha is ignored.
    static HSV HSVfromRGB(RGBA value);
    // Alpha is 1. A saturation of 0 gives grey v only for a hue that is not a number.
    static RGBA RGBfromHSV(HSV value);
    // The smallest rectangle holding both (a zero rectangle takes part like any other).
    static Rect RectUnion(const Rect& rect1, const Rect& rect2);
};

}  // namespace stage::extension
