#pragma once

// Feeds touches to the running scene through the director's event dispatcher, at world
// points of the 480 x 320 window the windowed director tests use (view y points down).
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/Touch.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"

#include <vector>

namespace stage::test {

class TouchDriver {
public:
    void began(const Vec2& world) { send(EventTouch::EventCode::BEGAN, world); }
    void moved(const Vec2& world) { send(EventTouch::EventCode::MOVED, world); }
    void ended(const Vec2& world) { send(EventTouch::EventCode::ENDED, world); }
    void cancelled(const Vec2& world) { send(EventTouch::EventCode::CANCELLED, world); }

private:
    void send(EventTouch::EventCode code, const Vec2& world) {
        const float height = Director::getInstance()->getWinSize().height;
        _touch.setTouchInfo(0, world.x, height - world.y);
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(std::vector<Touch*>{&_touch});
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }

    Touch _touch;
};

}  // namespace stage::test
