/*
 * Tags the event as a mouse event and stores its kind.
 */
#include "stage/foundation/EventMouse.h"

namespace stage {

EventMouse::EventMouse(MouseEventType mouseEventCode) : Event(Type::MOUSE), _mouseEventType(mouseEventCode) {}

}  // namespace stage
