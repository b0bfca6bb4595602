/*
 * Lets time pass without touching the target: update is empty, and both clone and reverse build a
 * new delay from the stored duration.
 */
#include "stage/actions/DelayTime.h"

#include "stage/actions/ActionSupport.h"

#include <new>

namespace stage {

DelayTime* DelayTime::create(float duration) {
    auto* action = new (std::nothrow) DelayTime();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration));
}

DelayTime* DelayTime::clone() const { return DelayTime::create(_duration); }

DelayTime* DelayTime::reverse() const { return DelayTime::create(_duration); }

void DelayTime::update(float) {}

}  // namespace stage
