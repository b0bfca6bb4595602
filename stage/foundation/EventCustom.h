#pragma once

#include "stage/foundation/Event.h"

#include <string>

namespace stage {

// A named notification; it reaches the listeners registered under its name.
class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);

    const std::string& getEventName() const { return _eventName; }
    // Not owned.
    void* getUserData() const { return _userData; }
    void setUserData(void* data) { _userData = data; }

private:
    void* _userData = nullptr;
    std::string _eventName;
};

}  // namespace stage
