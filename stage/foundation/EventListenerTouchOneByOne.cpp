/*
 * Builds, checks and copies the listener that is handed touches singly. Both create() and clone()
 * return an autoreleased object, or null when allocation or init() fails, so a caller that keeps
 * one must retain it.
 */
#include "stage/foundation/EventListenerTouchOneByOne.h"

#include <new>

namespace stage {

const std::string EventListenerTouchOneByOne::LISTENER_ID = "__st_touch_one_by_one";

EventListenerTouchOneByOne::EventListenerTouchOneByOne() = default;

EventListenerTouchOneByOne::~EventListenerTouchOneByOne() = default;

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* ret = new (std::nothrow) EventListenerTouchOneByOne();
    if (ret && ret->init()) {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

bool EventListenerTouchOneByOne::init() {
    // The dispatcher calls the touch callbacks itself.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

bool EventListenerTouchOneByOne::checkAvailable() { return onTouchBegan != nullptr; }

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    auto* ret = create();
    if (!ret) return nullptr;
    ret->onTouchBegan = onTouchBegan;
    ret->onTouchMoved = onTouchMoved;
    ret->onTouchEnded = onTouchEnded;
    ret->onTouchCancelled = onTouchCancelled;
    // Claims in progress are copied too, as bare pointers with no retain, so the copy starts out
    // listing the touches the source has claimed.
    ret->_claimedTouches = _claimedTouches;
    ret->_needSwallow = _needSwallow;
    return ret;
}

}  // namespace stage
