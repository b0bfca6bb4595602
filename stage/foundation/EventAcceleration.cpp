/*
 * Copies the reading into an event of type ACCELERATION.
 */
#include "stage/foundation/EventAcceleration.h"

namespace stage {

EventAcceleration::EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), _acc(acc) {}

}  // namespace stage
