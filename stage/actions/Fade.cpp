/*
 * Interpolates the target's opacity from the value read at start to an end value. Fades made by
 * reversing a FadeIn or FadeOut hold a link to their source and take their end value from it at
 * each start, so the source should have started first.
 */
#include "stage/actions/Fade.h"

#include "stage/actions/ActionSupport.h"
#include "stage/scene/Node.h"

#include <new>

namespace stage {

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* action = new (std::nothrow) FadeTo();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, opacity));
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const { return create(_duration, _toOpacity); }

FadeTo* FadeTo::reverse() const { return nullptr; }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _fromOpacity = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!_target) return;
    // The difference is computed as int, so fading down works: from 200 to 100 at t = 0.25 gives
    // 175.
    _target->setOpacity(channelTowardZero(_fromOpacity + (_toOpacity - _fromOpacity) * t));
}

FadeTo::~FadeTo() {
    if (_reverseAction) _reverseAction->release();
}

void FadeTo::startLinked(Node* target, uint8_t unlinked) {
    // If a FadeOut started at 180, its reverse heads for 180; a link that never started supplies
    // its initial 0.
    _toOpacity = _reverseAction ? _reverseAction->_fromOpacity : unlinked;
    // The qualified call bypasses virtual dispatch, which would re-enter the subclass's
    // startWithTarget and recurse without end.
    FadeTo::startWithTarget(target);
}

FadeIn* FadeIn::create(float duration) {
    auto* action = new (std::nothrow) FadeIn();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, 255));
}

FadeIn* FadeIn::clone() const { return create(_duration); }

FadeTo* FadeIn::reverse() const {
    FadeOut* action = FadeOut::create(_duration);
    // The cast is needed because retaining changes this object's reference count; only the new
    // fade holds the other, so reversing creates no cycle.
    if (action) action->setReverseAction(const_cast<FadeIn*>(this));
    return action;
}

void FadeIn::startWithTarget(Node* target) { startLinked(target, 255); }

FadeOut* FadeOut::create(float duration) {
    auto* action = new (std::nothrow) FadeOut();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, 0));
}

FadeOut* FadeOut::clone() const { return create(_duration); }

FadeTo* FadeOut::reverse() const {
    FadeIn* action = FadeIn::create(_duration);
    if (action) action->setReverseAction(const_cast<FadeOut*>(this));
    return action;
}

void FadeOut::startWithTarget(Node* target) { startLinked(target, 0); }

}  // namespace stage
