/*
 * Declares the listener for acceleration readings, which it hands over as a pointer into the
 * event. The pointer is valid only while the event exists, so a callback that needs the reading
 * later must copy it.
 */
#pragma once

#include "stage/foundation/EventListener.h"

#include <functional>
#include <string>

namespace stage {

class Acceleration;

class EventListenerAcceleration : public EventListener {
public:
    static const std::string LISTENER_ID;

    using Callback = std::function<void(Acceleration*, Event*)>;

    static EventListenerAcceleration* create(const Callback& callback);
    ~EventListenerAcceleration() override;

    EventListenerAcceleration* clone() override;
    bool checkAvailable() override;

    // Gets the reading held by the event.
    Callback onAccelerationEvent;

protected:
    EventListenerAcceleration();
    bool init(const Callback& callback);
};

}  // namespace stage
