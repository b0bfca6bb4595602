/*
 * Delivers custom events to one callback fixed at creation. The event name doubles as the listener
 * id, so clone can pass _listenerID back to create as the name.
 */
#include "stage/foundation/EventListenerCustom.h"

#include "stage/foundation/EventCustom.h"

#include <new>

namespace stage {

EventListenerCustom::EventListenerCustom() = default;

EventListenerCustom::~EventListenerCustom() = default;

EventListenerCustom* EventListenerCustom::create(const std::string& eventName, const Callback& callback) {
    auto* ret = new (std::nothrow) EventListenerCustom();
    if (ret && ret->init(eventName, callback)) {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

bool EventListenerCustom::init(const ListenerID& listenerId, const Callback& callback) {
    _onCustomEvent = callback;
    // Captures this, so the lambda is tied to one listener and must not be copied into another.
    auto listener = [this](Event* event) {
        if (_onCustomEvent) _onCustomEvent(static_cast<EventCustom*>(event));
    };
    return EventListener::init(Type::CUSTOM, listenerId, listener);
}

// init gives the base class a lambda even for an empty callback, so the second test is the one
// that catches a missing callback.
bool EventListenerCustom::checkAvailable() { return EventListener::checkAvailable() && _onCustomEvent != nullptr; }

EventListenerCustom* EventListenerCustom::clone() { return create(_listenerID, _onCustomEvent); }

}  // namespace stage
