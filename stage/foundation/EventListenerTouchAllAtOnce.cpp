/*
 * Holds four callbacks for touches and gives the base class none of its own. create leaves them
 * empty, and one of them is enough for the listener to be accepted.
 */
#include "stage/foundation/EventListenerTouchAllAtOnce.h"

#include <new>

namespace stage {

const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__st_touch_all_at_once";

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* ret = new (std::nothrow) EventListenerTouchAllAtOnce();
    if (ret && ret->init()) {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

bool EventListenerTouchAllAtOnce::init() {
    // The dispatcher calls the touch callbacks itself.
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

// Replaces the base check, which would be false for every listener of this kind because init
// passes a null on-event callback.
bool EventListenerTouchAllAtOnce::checkAvailable() {
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    // Base state comes fresh from init, so the original's registration, node and priority are not
    // carried over.
    auto* ret = create();
    if (!ret) return nullptr;
    ret->onTouchesBegan = onTouchesBegan;
    ret->onTouchesMoved = onTouchesMoved;
    ret->onTouchesEnded = onTouchesEnded;
    ret->onTouchesCancelled = onTouchesCancelled;
    return ret;
}

}  // namespace stage
