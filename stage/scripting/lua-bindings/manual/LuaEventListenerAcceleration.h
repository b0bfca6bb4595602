#pragma once

#include "stage/foundation/EventListenerAcceleration.h"

namespace stage {

// An acceleration listener made by a script: its readings go to the script function
// registered on it under LISTENER_ACCELERATION.
class LuaEventListenerAcceleration : public EventListenerAcceleration {
public:
    // Autoreleased; null when it cannot be made.
    static LuaEventListenerAcceleration* create();
};

}  // namespace stage
