#pragma once

#include <string>

namespace stage {

// Only the id of the game-controller stream: the dispatcher routes controller events to
// it, but no controller listener kind exists.
class EventListenerController {
public:
    static const std::string LISTENER_ID;

    EventListenerController() = delete;
};

}  // namespace stage
