/*
 * Compares sizes and rectangles, tests rectangles against points and each other, and parses the
 * brace text of points, sizes and rectangles. Each pair goes through splitWithForm, and the rect
 * parser cuts its text into two pairs for that same helper. Pieces are converted to numbers only
 * after the braces and commas have been accepted, so rejected text gives the zero value as a whole
 * and not a half-filled one.
 */
#include "stage/foundation/math/Geometry.h"

#include "stage/foundation/Utils.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace stage {

const Size Size::ZERO(0.0f, 0.0f);
const Rect Rect::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

// The tolerance is absolute. From 1 upward neighbouring floats lie at least FLT_EPSILON apart, so
// there the test amounts to exact equality.
bool Size::equals(const Size& target) const {
    return std::fabs(width - target.width) < FLT_EPSILON && std::fabs(height - target.height) < FLT_EPSILON;
}

void Rect::setRect(float x, float y, float width, float height) {
    origin.x = x;
    origin.y = y;
    size.width = width;
    size.height = height;
}

bool Rect::equals(const Rect& rect) const {
    return origin.equals(rect.origin) && size.equals(rect.size);
}

// A negative size leaves an empty range: x 10 with width -5 asks for a value from 10 to 5, so no
// point passes.
bool Rect::containsPoint(const Vec2& point) const {
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

// Two rectangles are apart when one ends before the other begins on either axis; the result is the
// negation of that.
bool Rect::intersectsRect(const Rect& rect) const {
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
             rect.getMaxY() < getMinY());
}

namespace {

// Numbers of the text forms are read as data-file numbers.
float readNumber(const std::string& text) {
    return static_cast<float>(utils::atof(text.c_str()));
}

// Reads one "{a,b}" pair into strs; false (strs empty) when the text is not one.
bool splitWithForm(const std::string& content, std::vector<std::string>& strs) {
    strs.clear();
    if (content.empty()) {
        return false;
    }
    const size_t open = content.find('{');
    const size_t close = content.find('}');
    // Text outside the braces is ignored, but a "}" ahead of the first "{" rejects the whole
    // string.
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    const std::string inner = content.substr(open + 1, close - open - 1);
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos) {
        return false;
    }
    // The pieces between commas are kept even when empty, so that "1," gives "1" and "" and "1,,2"
    // gives three pieces; the check after the loop refuses both.
    size_t start = 0;
    for (;;) {
        const size_t comma = inner.find(',', start);
        if (comma == std::string::npos) {
            strs.push_back(inner.substr(start));
            break;
        }
        strs.push_back(inner.substr(start, comma - start));
        start = comma + 1;
    }
    if (strs.size() != 2 || strs[0].empty() || strs[1].empty()) {
        strs.clear();
        return false;
    }
    return true;
}

}  // namespace

Vec2 PointFromString(const std::string& str) {
    std::vector<std::string> strs;
    if (!splitWithForm(str, strs)) {
        return Vec2::ZERO;
    }
    return Vec2(readNumber(strs[0]), readNumber(strs[1]));
}

Size SizeFromString(const std::string& str) {
    std::vector<std::string> strs;
    if (!splitWithForm(str, strs)) {
        return Size::ZERO;
    }
    return Size(readNumber(strs[0]), readNumber(strs[1]));
}

Rect RectFromString(const std::string& str) {
    if (str.empty()) {
        return Rect::ZERO;
    }
    // The outer pair runs from the first "{" to the third "}". For "{{1,2},{3,4}}" that leaves
    // "{1,2},{3,4}" as content.
    const size_t open = str.find('{');
    size_t close = str.find('}');
    for (int i = 1; i < 3 && close != std::string::npos; ++i) {
        close = str.find('}', close + 1);
    }
    // The third "}" may come before the first "{" (as in "}}}{"): that is no rect either.
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return Rect::ZERO;
    }
    const std::string content = str.substr(open + 1, close - open - 1);
    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) {
        return Rect::ZERO;
    }
    // Searching from the first pair's "}" skips the comma inside that pair and finds the one
    // between the two pairs.
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) {
        return Rect::ZERO;
    }
    std::vector<std::string> point;
    std::vector<std::string> size;
    if (!splitWithForm(content.substr(0, comma), point) || !splitWithForm(content.substr(comma + 1), size)) {
        return Rect::ZERO;
    }
    return Rect(readNumber(point[0]), readNumber(point[1]),
                readNumber(size[0]), readNumber(size[1]));
}

}  // namespace stage
