/*
 * Records the type passed up by the concrete event's constructor.
 */
#include "stage/foundation/Event.h"

namespace stage {

Event::Event(Type type) : _type(type) {}

Event::~Event() = default;

}  // namespace stage
