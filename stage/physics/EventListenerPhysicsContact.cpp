/*
 * Passes physics contact events on to callbacks and carries their answers back in the contact.
 * init subscribes to the custom event named PHYSICSCONTACT_EVENT_NAME; for each event, onEvent
 * asks the virtual hitTest about the two shapes and then runs the callback that fits the event
 * code. The filtering classes differ only in hitTest and in what create and clone must carry over.
 * Begin and pre-solve store a yes or no in the contact's _result, while post-solve and separate
 * only report.
 */
#include "stage/physics/EventListenerPhysicsContact.h"

#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsShape.h"

#include <new>

namespace stage {

EventListenerPhysicsContact::EventListenerPhysicsContact() = default;

EventListenerPhysicsContact::~EventListenerPhysicsContact() = default;

EventListenerPhysicsContact* EventListenerPhysicsContact::create() {
    auto* listener = new (std::nothrow) EventListenerPhysicsContact();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerPhysicsContact::init() {
    // The handler is bound to this very object. That is why clone goes through create and copies
    // just the four callbacks: the copy needs a handler bound to itself.
    return EventListenerCustom::init(PHYSICSCONTACT_EVENT_NAME, [this](EventCustom* event) { onEvent(event); });
}

bool EventListenerPhysicsContact::checkAvailable() {
    return onContactBegin || onContactPreSolve || onContactPostSolve || onContactSeparate;
}

bool EventListenerPhysicsContact::hitTest(PhysicsShape* /*shapeA*/, PhysicsShape* /*shapeB*/) { return true; }

void EventListenerPhysicsContact::copyCallbacks(const EventListenerPhysicsContact& other) {
    onContactBegin = other.onContactBegin;
    onContactPreSolve = other.onContactPreSolve;
    onContactPostSolve = other.onContactPostSolve;
    onContactSeparate = other.onContactSeparate;
}

EventListenerPhysicsContact* EventListenerPhysicsContact::clone() {
    EventListenerPhysicsContact* copy = create();
    if (copy) copy->copyCallbacks(*this);
    return copy;
}

void EventListenerPhysicsContact::onEvent(EventCustom* event) {
    // Any other event sent under the same name is ignored.
    auto* contact = dynamic_cast<PhysicsContact*>(event);
    if (!contact) return;
    const bool hit = hitTest(contact->getShapeA(), contact->getShapeB());
    switch (contact->getEventCode()) {
    case PhysicsContact::EventCode::BEGIN:
        if (onContactBegin && hit) {
            // The contact data is produced only when a callback is about to read it, and has to be
            // there before the call.
            contact->generateContactData();
            contact->_result = onContactBegin(*contact);
        } else {
            contact->_result = true;
        }
        break;
    case PhysicsContact::EventCode::PRESOLVE:
        if (onContactPreSolve && hit) {
            // Lives only for the duration of the callback, which must not keep a reference to it.
            PhysicsContactPreSolve solve(contact->_contactInfo);
            contact->generateContactData();
            contact->_result = onContactPreSolve(*contact, solve);
        } else {
            contact->_result = true;
        }
        break;
    case PhysicsContact::EventCode::POSTSOLVE:
        if (onContactPostSolve && hit) onContactPostSolve(*contact, PhysicsContactPostSolve(contact->_contactInfo));
        break;
    case PhysicsContact::EventCode::SEPARATE:
        if (onContactSeparate && hit) onContactSeparate(*contact);
        break;
    default:
        break;
    }
}

// ---- filtering kinds ----

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::create(PhysicsBody* bodyA,
                                                                                     PhysicsBody* bodyB) {
    auto* listener = new (std::nothrow) EventListenerPhysicsContactWithBodies();
    if (listener && listener->init()) {
        // The two bodies are not retained; hitTest only compares their addresses.
        listener->_a = bodyA;
        listener->_b = bodyB;
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerPhysicsContactWithBodies::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    // The shapes are dereferenced below to reach their bodies, so a missing one counts as no
    // match.
    if (!shapeA || !shapeB) return false;
    PhysicsBody* a = shapeA->getBody();
    PhysicsBody* b = shapeB->getBody();
    // Both sides have to fit: a listener for P and Q takes (Q, P) but not (P, R).
    return (a == _a && b == _b) || (a == _b && b == _a);
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::clone() {
    auto* copy = create(_a, _b);
    if (copy) copy->copyCallbacks(*this);
    return copy;
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::create(PhysicsShape* shapeA,
                                                                                     PhysicsShape* shapeB) {
    auto* listener = new (std::nothrow) EventListenerPhysicsContactWithShapes();
    if (listener && listener->init()) {
        listener->_a = shapeA;
        listener->_b = shapeB;
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerPhysicsContactWithShapes::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    // Compares addresses only, so neither shape needs to be checked for null.
    return (shapeA == _a && shapeB == _b) || (shapeA == _b && shapeB == _a);
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::clone() {
    auto* copy = create(_a, _b);
    if (copy) copy->copyCallbacks(*this);
    return copy;
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::create(int group) {
    auto* listener = new (std::nothrow) EventListenerPhysicsContactWithGroup();
    if (listener && listener->init()) {
        listener->_group = group;
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerPhysicsContactWithGroup::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    // One member is enough, and a null shape is skipped. Group 0 has no special meaning here: it
    // matches shapes whose group is 0.
    return (shapeA && shapeA->getGroup() == _group) || (shapeB && shapeB->getGroup() == _group);
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::clone() {
    auto* copy = create(_group);
    if (copy) copy->copyCallbacks(*this);
    return copy;
}

}  // namespace stage
