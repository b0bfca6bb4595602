/*
 * Supplies the small values that the kit's layout, drawing and touch code pass around by copy.
 * Nothing is clamped or normalised, so a rectangle may have a negative size and a colour may leave
 * its range. Comparisons are exact, without a tolerance. Transforms combine with concat, map
 * points with apply, and are undone by the map that invert yields.
 */
#pragma once
// The plain value types of the account view kit: geometry in points with the origin at the
// top left and y growing downwards, colours, affine transforms, fonts and text ranges.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace stage::account {

struct Point {
    double x = 0;
    double y = 0;
    Point() = default;
    Point(double px, double py) : x(px), y(py) {}
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point& o) const { return !(*this == o); }
};

struct Size {
    double width = 0;
    double height = 0;
    Size() = default;
    Size(double w, double h) : width(w), height(h) {}
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    bool operator!=(const Size& o) const { return !(*this == o); }
};

// Edges are derived from origin and size, so a negative width puts maxX to the left of minX, and
// such a rectangle contains no point.
struct Rect {
    Point origin;
    Size size;
    Rect() = default;
    Rect(double x, double y, double w, double h) : origin(x, y), size(w, h) {}
    Rect(Point o, Size s) : origin(o), size(s) {}
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    // The right and bottom edges are excluded: with x 0 and width 10, 0 is inside and 10 is not.
    // Rectangles that share an edge therefore never both claim a point on it.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
    bool operator!=(const Rect& o) const { return !(*this == o); }
};

// r, g, b on 0..255, alpha on 0..1.
struct Color {
    int r = 0;
    int g = 0;
    int b = 0;
    double a = 0;
    static Color rgb(int red, int green, int blue, double alpha = 1) { return Color{red, green, blue, alpha}; }
    static Color clear() { return Color{0, 0, 0, 0}; }
    static Color black(double alpha = 1) { return rgb(0, 0, 0, alpha); }
    static Color white(double alpha = 1) { return rgb(255, 255, 255, alpha); }
    bool isClear() const { return a <= 0; }
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Affine map (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Transform {
    // The defaults form the identity. The factories below fill the fields by position, so their
    // order must not change.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static Transform identity() { return Transform{}; }
    static Transform scale(double sx, double sy) { return Transform{sx, 0, 0, sy, 0, 0}; }
    // As y grows downwards, a positive angle turns clockwise on screen: a quarter turn sends (1,
    // 0) to about (0, 1).
    static Transform rotation(double radians) {
        const double s = std::sin(radians), co = std::cos(radians);
        return Transform{co, s, -s, co, 0, 0};
    }
    // Exact, so a rotation by a full turn may fail this through rounding.
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    Point apply(Point p) const { return Point(a * p.x + c * p.y + tx, b * p.x + d * p.y + ty); }
    // This map after `other`.
    Transform concat(const Transform& o) const {
        // Order matters. Scaling by 2 concatenated with a shift of 3 gives tx = 3 * 2 = 6, so x =
        // 1 maps to 8; the other way round it maps to 5.
        return Transform{o.a * a + o.b * c, o.a * b + o.b * d, o.c * a + o.d * c,
                         o.c * b + o.d * d, o.tx * a + o.ty * c + tx, o.tx * b + o.ty * d + ty};
    }
    bool invert(Transform& out) const {
        const double det = a * d - b * c;
        // A zero determinant means the map flattens the plane and cannot be undone; `out` is then
        // left untouched.
        if (det == 0 || !std::isfinite(det)) return false;
        // For a scale of 2 with tx 6, det is 4, giving a scale of 0.5 and tx -12 / 4 = -3, which
        // takes 8 back to 1.
        out = Transform{d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
        return true;
    }
    bool operator==(const Transform& o) const {
        return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
    }
};

struct Font {
    double size = 17;
    bool bold = false;
    static Font system(double size) { return Font{size, false}; }
    static Font boldSystem(double size) { return Font{size, true}; }
    bool operator==(const Font& o) const { return size == o.size && bold == o.bold; }
};

// A range of UTF-16 units.
struct TextRange {
    // Not a byte offset: a character above U+FFFF counts as two units here but takes four bytes in
    // UTF-8.
    uint64_t location = 0;
    uint64_t length = 0;
};

struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath& o) const { return section == o.section && row == o.row; }
};

enum class AnimationCurve { EaseInOut, Linear };
enum class TextAlignment { Left, Center, Right };
enum class ControlState { Normal, Selected };
enum class ReturnKeyType { Default, Next, Done };
enum class KeyboardType { Default, NumberPad };

}  // namespace stage::account
