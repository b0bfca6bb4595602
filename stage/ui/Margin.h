#pragma once

namespace stage::ui {

// Space around a widget inside its parent layout, in points: left, top, right, bottom.
class Margin {
public:
    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

    void setMargin(float l, float t, float r, float b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    bool equals(const Margin& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator==(const Margin& o) const { return equals(o); }

    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    static const Margin ZERO;
};

inline const Margin Margin::ZERO{};

}  // namespace stage::ui
