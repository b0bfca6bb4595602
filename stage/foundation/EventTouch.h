#pragma once

#include "stage/foundation/Event.h"

#include <cstdint>
#include <vector>

namespace stage {

class Touch;

// One phase of one or more touches. The touches are not retained.
class EventTouch : public Event {
public:
    static const int MAX_TOUCHES = 5;

    enum class EventCode : int32_t { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELLED = 3 };

    EventTouch();

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }
    const std::vector<Touch*>& getTouches() const { return _touches; }
    // Copies the list of pointers.
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

}  // namespace stage
