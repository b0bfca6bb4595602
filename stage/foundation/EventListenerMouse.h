#pragma once

#include "stage/foundation/EventListener.h"

#include <functional>
#include <string>

namespace stage {

// Always available: a mouse listener without callbacks is accepted and receives nothing.
class EventListenerMouse : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerMouse* create();
    ~EventListenerMouse() override;

    EventListenerMouse* clone() override;
    bool checkAvailable() override;

    std::function<void(Event*)> onMouseDown;
    std::function<void(Event*)> onMouseUp;
    std::function<void(Event*)> onMouseMove;
    std::function<void(Event*)> onMouseScroll;

protected:
    EventListenerMouse();
    bool init();
};

}  // namespace stage
