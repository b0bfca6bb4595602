/*
 * Unpacks a focus event into its two widgets and passes them to onFocusChanged. create takes no
 * callback, so the caller has to set onFocusChanged before registering the listener.
 */
#include "stage/foundation/EventListenerFocus.h"

#include "stage/foundation/EventFocus.h"

#include <new>

namespace stage {

const std::string EventListenerFocus::LISTENER_ID = "__st_focus_event";

EventListenerFocus::EventListenerFocus() = default;

EventListenerFocus::~EventListenerFocus() = default;

EventListenerFocus* EventListenerFocus::create() {
    auto* ret = new (std::nothrow) EventListenerFocus();
    if (ret && ret->init()) {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

bool EventListenerFocus::init() {
    auto listener = [this](Event* event) {
        auto* focusEvent = static_cast<EventFocus*>(event);
        if (onFocusChanged) onFocusChanged(focusEvent->_widgetLoseFocus, focusEvent->_widgetGetFocus);
    };
    return EventListener::init(Type::FOCUS, LISTENER_ID, listener);
}

// The base check would pass even without a user callback, because init has set the lambda.
bool EventListenerFocus::checkAvailable() { return onFocusChanged != nullptr; }

EventListenerFocus* EventListenerFocus::clone() {
    // create binds a new lambda to the copy, so only the public callback has to be carried over.
    auto* ret = create();
    if (!ret) return nullptr;
    ret->onFocusChanged = onFocusChanged;
    return ret;
}

}  // namespace stage
