#pragma once

#include "stage/foundation/EventListenerCustom.h"

#include <string>

namespace stage {

// A custom-event listener made by a script: its events go to the script function
// registered on it under LISTENER_CUSTOM.
class LuaEventListenerCustom : public EventListenerCustom {
public:
    // Autoreleased; null when it cannot be made.
    static LuaEventListenerCustom* create(const std::string& eventName);
};

}  // namespace stage
