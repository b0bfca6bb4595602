/*
 * Drives a retained forward action with mirrored time, passing on start and stop so that the
 * forward action sees a normal run. The factory works on a clone, which leaves the caller's action
 * free for other use.
 */
#include "stage/actions/ReverseTime.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/ExtraAction.h"
#include "stage/actions/Sequence.h"

#include <new>

namespace stage {

ReverseTime* ReverseTime::create(FiniteTimeAction* action) {
    if (action == nullptr) return nullptr;
    auto* reverse = new (std::nothrow) ReverseTime();
    return autoreleaseOrDelete(reverse, reverse && reverse->initWithAction(action->clone()));
}

ReverseTime::~ReverseTime() {
    if (_other) _other->release();
}

bool ReverseTime::initWithAction(FiniteTimeAction* action) {
    if (action == nullptr) return false;
    initWithDuration(action->getDuration());
    setRetained(_other, action);
    return true;
}

// create clones the forward action once.
ReverseTime* ReverseTime::clone() const { return ReverseTime::create(_other); }

ActionInterval* ReverseTime::reverse() const {
    FiniteTimeAction* forward = _other->clone();
    // An interval can be returned as it is; other finite actions need the sequence wrapper to fit
    // the return type.
    if (auto* interval = dynamic_cast<ActionInterval*>(forward)) return interval;
    return Sequence::createWithTwoActions(forward, ExtraAction::create());
}

void ReverseTime::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _other->startWithTarget(target);
}

void ReverseTime::stop() {
    _other->stop();
    ActionInterval::stop();
}

void ReverseTime::update(float t) {
    // At t = 0 the forward action is put at its end, and t = 0.25 shows its state at 0.75.
    if (_other) _other->update(1 - t);
}

}  // namespace stage
