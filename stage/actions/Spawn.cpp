/*
 * Drives two actions with the same progress value, after padding the shorter one so that both have
 * equal length. The list factories fold their input into nested pairs, and each pair passes
 * through initWithTwoActions. Start, update and stop are then forwarded to both members, _one
 * before _two.
 */
#include "stage/actions/Spawn.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/DelayTime.h"
#include "stage/actions/PairFromLeft.h"
#include "stage/actions/Sequence.h"

#include <new>

namespace stage {

Spawn* Spawn::create(FiniteTimeAction* action1, ...) {
    va_list args;
    va_start(args, action1);
    Spawn* spawn = createWithVariableList(action1, args);
    va_end(args);
    return spawn;
}

Spawn* Spawn::createWithVariableList(FiniteTimeAction* action1, va_list args) {
    // Each call of the lambda takes one more argument off args, so the fold decides where reading
    // stops; a, b, c become ((a, b), c).
    return pairFromLeft<Spawn>(action1, [&] { return va_arg(args, FiniteTimeAction*); });
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& arrayOfActions) {
    return pairFromLeftInList<Spawn>(arrayOfActions);
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2) {
    auto* spawn = new (std::nothrow) Spawn();
    return autoreleaseOrDelete(spawn, spawn && spawn->initWithTwoActions(action1, action2));
}

Spawn::~Spawn() {
    if (_one) _one->release();
    if (_two) _two->release();
}

bool Spawn::initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2) {
    // Refused before anything is stored, so a failed create leaves both members null for the
    // destructor.
    if (action1 == nullptr || action2 == nullptr) return false;
    const float d1 = action1->getDuration();
    const float d2 = action2->getDuration();
    initWithDuration(d2 > d1 ? d2 : d1);
    FiniteTimeAction* one = action1;
    FiniteTimeAction* two = action2;
    // With durations 3 and 1, action2 becomes a sequence of itself and a 2 second delay. Both
    // members then span 3, which lets update hand them the same t unscaled.
    if (d1 > d2) two = Sequence::createWithTwoActions(action2, DelayTime::create(d1 - d2));
    else if (d1 < d2) one = Sequence::createWithTwoActions(action1, DelayTime::create(d2 - d1));
    setRetained(_one, one);
    setRetained(_two, two);
    return true;
}

Spawn* Spawn::clone() const { return createWithTwoActions(_one->clone(), _two->clone()); }

Spawn* Spawn::reverse() const {
    FiniteTimeAction* one = _one->reverse();
    FiniteTimeAction* two = _two->reverse();
    if (one == nullptr || two == nullptr) return nullptr;
    return createWithTwoActions(one, two);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop() {
    _one->stop();
    _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    if (_one) _one->update(t);
    if (_two) _two->update(t);
}

}  // namespace stage
