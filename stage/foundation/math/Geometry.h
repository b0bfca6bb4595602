#pragma once

#include "stage/foundation/math/Vec2.h"

#include <string>

namespace stage {

class Size {
public:
    float width;
    float height;

    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr explicit Size(const Vec2& v) : width(v.x), height(v.y) {}
    constexpr Size(const Size& other) = default;
    Size& operator=(const Size& other) = default;

    void setSize(float w, float h) { width = w; height = h; }

    Size operator+(const Size& right) const { return Size(width + right.width, height + right.height); }
    Size operator-(const Size& right) const { return Size(width - right.width, height - right.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }
    Size operator/(float a) const { return Size(width / a, height / a); }

    // Equal within FLT_EPSILON in both dimensions (strict).
    bool equals(const Size& target) const;

    static const Size ZERO;
};

// origin is the minimum corner; negative sizes are kept as given.
class Rect {
public:
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}
    constexpr Rect(const Rect& other) = default;
    Rect& operator=(const Rect& other) = default;

    void setRect(float x, float y, float width, float height);

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2.0f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.0f; }
    float getMaxY() const { return origin.y + size.height; }

    // Origins and sizes equal within FLT_EPSILON on all four values.
    bool equals(const Rect& rect) const;
    // The edges count as inside.
    bool containsPoint(const Vec2& point) const;
    // Rectangles that only touch intersect.
    bool intersectsRect(const Rect& rect) const;

    static const Rect ZERO;
};

// Text forms of property lists: "{x,y}", "{w,h}" and "{{x,y},{w,h}}".
// Malformed text gives the zero value.
Vec2 PointFromString(const std::string& str);
Size SizeFromString(const std::string& str);
Rect RectFromString(const std::string& str);

}  // namespace stage
