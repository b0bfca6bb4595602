/*
 * Turns a generic event into a call of onAccelerationEvent with the reading inside it. The lambda
 * that init hands to the base class looks the callback up at delivery, so replacing the member
 * later takes effect.
 */
#include "stage/foundation/EventListenerAcceleration.h"

#include "stage/foundation/EventAcceleration.h"

#include <new>

namespace stage {

const std::string EventListenerAcceleration::LISTENER_ID = "__st_acceleration";

EventListenerAcceleration::EventListenerAcceleration() = default;

EventListenerAcceleration::~EventListenerAcceleration() = default;

EventListenerAcceleration* EventListenerAcceleration::create(const Callback& callback) {
    auto* ret = new (std::nothrow) EventListenerAcceleration();
    if (ret && ret->init(callback)) {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

bool EventListenerAcceleration::init(const Callback& callback) {
    auto listener = [this](Event* event) {
        // The cast is unchecked, so only EventAcceleration objects may be delivered to this
        // listener.
        auto* accEvent = static_cast<EventAcceleration*>(event);
        if (onAccelerationEvent) onAccelerationEvent(&accEvent->_acc, event);
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, listener)) return false;
    onAccelerationEvent = callback;
    return true;
}

bool EventListenerAcceleration::checkAvailable() { return true; }

// Going through create gives the copy a lambda bound to itself instead of to this listener.
EventListenerAcceleration* EventListenerAcceleration::clone() { return create(onAccelerationEvent); }

}  // namespace stage
