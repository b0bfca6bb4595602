#pragma once

#include "stage/foundation/Acceleration.h"
#include "stage/foundation/Event.h"

namespace stage {

// Carries its own copy of the reading, so listeners see it after the producer's is gone.
class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acc);

private:
    Acceleration _acc;

    friend class EventListenerAcceleration;
};

}  // namespace stage
