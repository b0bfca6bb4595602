/*
 * Builds a KEYBOARD event from a key code and its pressed state.
 */
#include "stage/foundation/EventKeyboard.h"

namespace stage {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

}  // namespace stage
