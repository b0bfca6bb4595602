#include "stage/actions/ProgressTo.h"

#include "stage/actions/ActionSupport.h"
#include "stage/scene/ProgressTimer.h"

#include <cmath>
#include <new>

namespace stage {
namespace {

// The percentage between from and to at t, on the target when it is a ProgressTimer.
// Ends so far apart that their difference overflows give no value at t = 0: skipped.
void setProgress(Node* target, float from, float to, float t) {
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    const float percent = from + (to - from) * t;
    if (timer && !std::isnan(percent)) timer->setPercentage(percent);
}

}  // namespace

ProgressTo* ProgressTo::create(float duration, float percent) {
    auto* action = new (std::nothrow) ProgressTo();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, percent));
}

bool ProgressTo::initWithDuration(float duration, float percent) {
    // Infinite or missing values would reach the timer as NaN; a duration that is not a
    // number would never end.
    if (std::isnan(duration) || !std::isfinite(percent)) return false;
    ActionInterval::initWithDuration(duration);
    _to = percent;
    return true;
}

ProgressTo* ProgressTo::clone() const { return create(_duration, _to); }

ProgressTo* ProgressTo::reverse() const { return nullptr; }

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (auto* timer = dynamic_cast<ProgressTimer*>(target)) _from = timer->getPercentage();
}

void ProgressTo::update(float t) { setProgress(_target, _from, _to, t); }

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage) {
    auto* action = new (std::nothrow) ProgressFromTo();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, fromPercentage, toPercentage));
}

bool ProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage) {
    if (std::isnan(duration) || !std::isfinite(fromPercentage) || !std::isfinite(toPercentage)) return false;
    ActionInterval::initWithDuration(duration);
    _from = fromPercentage;
    _to = toPercentage;
    return true;
}

ProgressFromTo* ProgressFromTo::clone() const { return create(_duration, _from, _to); }

ProgressFromTo* ProgressFromTo::reverse() const { return create(_duration, _to, _from); }

void ProgressFromTo::update(float t) { setProgress(_target, _from, _to, t); }

}  // namespace stage
