/*
 * Squeezes the inner action's course into two states: a time below zero updates it at 0, and zero
 * or more, 0.2 for instance, at 1.
 */
#include "stage/builder/SBEaseInstant.h"

#include <new>

namespace builder {

SBEaseInstant* SBEaseInstant::create(stage::ActionInterval* inner) {
    auto* ease = new (std::nothrow) SBEaseInstant();
    return stage::autoreleaseOrDelete(ease, ease && ease->initWithAction(inner));
}

void SBEaseInstant::update(float t) { _inner->update(t < 0 ? 0.0f : 1.0f); }

stage::ActionEase* SBEaseInstant::clone() const { return create(_inner); }

stage::ActionEase* SBEaseInstant::reverse() const { return create(_inner->reverse()); }

}  // namespace builder
