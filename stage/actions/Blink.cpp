/*
 * Switches the target's visibility from the progress value alone; the flag saved at start is put
 * back by stop.
 */
#include "stage/actions/Blink.h"

#include "stage/actions/ActionSupport.h"
#include "stage/scene/Node.h"

#include <cmath>
#include <new>

namespace stage {

Blink* Blink::create(float duration, int blinks) {
    auto* action = new (std::nothrow) Blink();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, blinks));
}

bool Blink::initWithDuration(float duration, int blinks) {
    ActionInterval::initWithDuration(duration);
    _times = blinks < 0 ? 0 : blinks;
    return true;
}

Blink* Blink::clone() const { return create(_duration, _times); }

Blink* Blink::reverse() const { return create(_duration, _times); }

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _originalState = target->isVisible();
}

void Blink::stop() {
    if (_target) _target->setVisible(_originalState);
    ActionInterval::stop();
}

void Blink::update(float t) {
    // At t = 1 the remainder is normally about 0, which counts as hidden, so a finished action
    // leaves visibility alone.
    if (!_target || isDone()) return;
    // With 0 blinks the slice is infinite and the node stays hidden.
    const float slice = 1.0f / static_cast<float>(_times);
    const float m = std::fmod(t, slice);
    // With 2 blinks the slice is 0.5: t = 0.3 leaves 0.3, above 0.25, so visible; t = 0.6 leaves
    // 0.1, hidden.
    _target->setVisible(m > slice / 2);
}

}  // namespace stage
