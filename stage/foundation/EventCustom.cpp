/*
 * Builds a CUSTOM event with its own copy of the name.
 */
#include "stage/foundation/EventCustom.h"

namespace stage {

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

}  // namespace stage
