/*
 * Builds an empty touch event with room reserved for MAX_TOUCHES pointers.
 */
#include "stage/foundation/EventTouch.h"

namespace stage {

EventTouch::EventTouch() : Event(Type::TOUCH) {
    _touches.reserve(MAX_TOUCHES);
}

}  // namespace stage
