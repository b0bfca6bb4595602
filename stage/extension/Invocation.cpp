/*
 * Stores a target, a member function and an event at creation, then replays them as one call
 * whenever a sender is supplied.
 */
#include "stage/extension/Invocation.h"

#include <new>

namespace stage::extension {

Invocation* Invocation::create(Ref* target, Control::Handler action, Control::EventType controlEvent) {
    auto* invocation = new (std::nothrow) Invocation(target, action, controlEvent);
    // The pool takes over the creating reference, so a caller keeping the invocation must retain
    // it.
    if (invocation) invocation->autorelease();
    return invocation;
}

Invocation::Invocation(Ref* target, Control::Handler action, Control::EventType controlEvent)
    : _action(action), _target(target), _controlEvent(controlEvent) {}

void Invocation::invoke(Ref* sender) {
    // The stored event lets one action registered for several events tell them apart.
    if (_target && _action) (_target->*_action)(sender, _controlEvent);
}

}  // namespace stage::extension
