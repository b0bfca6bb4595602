/*
 * Carries one mouse happening: a kind given at construction, plus a button, a cursor position and
 * scroll amounts filled in afterwards. The setters do not depend on each other or on the kind, so
 * a value not set keeps its default: -1 for the button, 0 for position and scroll.
 */
#pragma once

#include "stage/foundation/Event.h"

#include <cstdint>

namespace stage {

class EventMouse : public Event {
public:
    enum class MouseEventType : int32_t {
        MOUSE_NONE = 0,
        MOUSE_DOWN = 1,
        MOUSE_UP = 2,
        MOUSE_MOVE = 3,
        MOUSE_SCROLL = 4,
    };

    explicit EventMouse(MouseEventType mouseEventCode);

    MouseEventType getMouseEventType() const { return _mouseEventType; }
    // -1 until set.
    int getMouseButton() const { return _mouseButton; }
    void setMouseButton(int button) { _mouseButton = button; }
    float getCursorX() const { return _x; }
    float getCursorY() const { return _y; }
    void setCursorPosition(float x, float y) {
        _x = x;
        _y = y;
    }
    float getScrollX() const { return _scrollX; }
    float getScrollY() const { return _scrollY; }
    void setScrollData(float scrollX, float scrollY) {
        _scrollX = scrollX;
        _scrollY = scrollY;
    }

private:
    // Comes from the constructor; there is no setter.
    MouseEventType _mouseEventType;
    int32_t _mouseButton = -1;
    float _x = 0;
    float _y = 0;
    float _scrollX = 0;
    float _scrollY = 0;
};

}  // namespace stage
