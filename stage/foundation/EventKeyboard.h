#pragma once

#include "stage/foundation/Event.h"

#include <cstdint>

namespace stage {

// A key press or release. Key codes are plain 32-bit values shared with the scripts, which
// hold the full table; only the codes the engine itself compares are named here.
class EventKeyboard : public Event {
public:
    enum class KeyCode : int32_t {
        KEY_NONE = 0,
        KEY_BACK = 7,          // reported to scripts as "backClicked"
        KEY_MENU = 15,         // reported to scripts as "menuClicked"
        KEY_DPAD_LEFT = 156,   // focus navigation, direction 0
        KEY_DPAD_RIGHT = 157,  // direction 1
        KEY_DPAD_UP = 158,     // direction 2
        KEY_DPAD_DOWN = 159,   // direction 3
    };

    EventKeyboard(KeyCode keyCode, bool isPressed);

private:
    KeyCode _keyCode;
    bool _isPressed;

    friend class EventListenerKeyboard;
};

}  // namespace stage
