/*
 * Stateless helpers that place sprites from frame names, convert colours between RGB and HSV, and
 * join rectangles. The two colour conversions are a pair: the special hues that one produces for
 * black and greys are read by the other.
 */
#include "stage/extension/ControlUtils.h"

#include "stage/foundation/Log.h"
#include "stage/scene/Sprite.h"

#include <algorithm>
#include <cmath>

namespace stage::extension {

Sprite* ControlUtils::addSpriteToTargetWithPosAndAnchor(const std::string& spriteName, Node* target,
                                                        const Vec2& pos, const Vec2& anchor) {
    if (!target) {
        log("ControlUtils: no target to add sprite '%s' to", spriteName.c_str());
        return nullptr;
    }
    // The target is checked first, so no sprite is made without a parent to hold it.
    Sprite* sprite = Sprite::createWithSpriteFrameName(spriteName);
    if (!sprite) return nullptr;
    sprite->setPosition(pos);
    sprite->setAnchorPoint(anchor);
    target->addChild(sprite);
    return sprite;
}

HSV ControlUtils::HSVfromRGB(RGBA value) {
    const double max = std::max({value.r, value.g, value.b});
    const double min = std::min({value.r, value.g, value.b});
    HSV out;
    out.v = max;
    // Black would divide by zero below. Its saturation of 0 and hue of -1 come back as black from
    // RGBfromHSV.
    if (!(max > 0.0)) {
        out.h = -1;
        out.s = 0;
        return out;
    }
    const double delta = max - min;
    out.s = delta / max;
    // A grey gives 0 / 0 here: a hue that is not a number, which RGBfromHSV turns back.
    if (value.r >= max)
        out.h = (value.g - value.b) / delta;
    else if (value.g >= max)
        out.h = 2.0 + (value.b - value.r) / delta;
    else
        out.h = 4.0 + (value.r - value.g) / delta;
    out.h *= 60.0;
    if (out.h < 0.0) out.h += 360.0;
    return out;
}

RGBA ControlUtils::RGBfromHSV(HSV value) {
    RGBA out{0, 0, 0, 1};
    if (value.s <= 0.0) {
        if (std::isnan(value.h)) out.r = out.g = out.b = value.v;
        return out;
    }
    const double hh = value.h < 360.0 ? value.h / 60.0 : 0.0;
    // Truncated toward zero; anything outside 0..4 (not a number included) takes the
    // last case.
    const double whole = std::trunc(hh);
    const int i = (whole >= 0.0 && whole <= 4.0) ? static_cast<int>(whole) : -1;
    // The fraction within the sixth blends the middle channel: hue 30, saturation 1 and value 0.5
    // give f = 0.5, p = 0 and t = 0.25, hence 0.5, 0.25, 0.
    const double f = hh - whole;
    const double p = value.v * (1.0 - value.s);
    const double q = value.v * (1.0 - value.s * f);
    const double t = value.v * (1.0 - value.s * (1.0 - f));
    switch (i) {
        case 0: out.r = value.v, out.g = t, out.b = p; break;
        case 1: out.r = q, out.g = value.v, out.b = p; break;
        case 2: out.r = p, out.g = value.v, out.b = t; break;
        case 3: out.r = p, out.g = q, out.b = value.v; break;
        case 4: out.r = t, out.g = p, out.b = value.v; break;
        // Also the regular case for hues from 300 up to 360.
        default: out.r = value.v, out.g = p, out.b = q; break;
    }
    return out;
}

// A gap between the two is included: 0, 0, 10, 10 and 20, 5, 5, 5 give 0, 0, 25, 10.
Rect ControlUtils::RectUnion(const Rect& rect1, const Rect& rect2) {
    const float x1 = std::min(rect1.getMinX(), rect2.getMinX());
    const float y1 = std::min(rect1.getMinY(), rect2.getMinY());
    const float x2 = std::max(rect1.getMaxX(), rect2.getMaxX());
    const float y2 = std::max(rect1.getMaxY(), rect2.getMaxY());
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

}  // namespace stage::extension
