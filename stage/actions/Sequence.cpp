/*
 * Maps one normalised time onto two members that share it in proportion to their durations. Start
 * computes the split point, and each update picks the member for t, finishes or rewinds the other
 * one if the split was crossed, and then passes on that member's own time. The index of the member
 * last updated carries the state between updates and tells stop which member is still running.
 */
#include "stage/actions/Sequence.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/PairFromLeft.h"

#include <new>

namespace stage {

Sequence* Sequence::create(FiniteTimeAction* action1, ...) {
    va_list args;
    va_start(args, action1);
    Sequence* sequence = createWithVariableList(action1, args);
    va_end(args);
    return sequence;
}

Sequence* Sequence::createWithVariableList(FiniteTimeAction* action1, va_list args) {
    // Each call of the lambda takes the next argument from the list, so the list must end with a
    // null pointer.
    return pairFromLeft<Sequence>(action1, [&] { return va_arg(args, FiniteTimeAction*); });
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& arrayOfActions) {
    return pairFromLeftInList<Sequence>(arrayOfActions);
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo) {
    auto* sequence = new (std::nothrow) Sequence();
    return autoreleaseOrDelete(sequence, sequence && sequence->initWithTwoActions(actionOne, actionTwo));
}

Sequence::~Sequence() {
    if (_actions[0]) _actions[0]->release();
    if (_actions[1]) _actions[1]->release();
}

bool Sequence::initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo) {
    if (actionOne == nullptr || actionTwo == nullptr) return false;
    initWithDuration(actionOne->getDuration() + actionTwo->getDuration());
    setRetained(_actions[0], actionOne);
    setRetained(_actions[1], actionTwo);
    return true;
}

Sequence* Sequence::clone() const { return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone()); }

Sequence* Sequence::reverse() const {
    FiniteTimeAction* second = _actions[1]->reverse();
    FiniteTimeAction* first = _actions[0]->reverse();
    if (second == nullptr || first == nullptr) return nullptr;
    return createWithTwoActions(second, first);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Durations of 1 and 3 give a split of 0.25. An instant first member gives 0, so even t = 0
    // goes to the second branch of update, which runs the first member in full on the way.
    _split = _actions[0]->getDuration() / _duration;
    _last = -1;
}

void Sequence::stop() {
    if (_last != -1) _actions[_last]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t) {
    int found;
    float newT;
    // With a split of 0.25, t = 0.1 gives the first member 0.4, and t = 0.625 gives the second
    // 0.5.
    if (t < _split) {
        found = 0;
        newT = _split != 0 ? t / _split : 1;
    } else {
        // Also for a t that is not a number.
        found = 1;
        // A split of 1 means that the second member takes no time; it gets its end value at once,
        // avoiding a division by zero.
        newT = _split == 1 ? 1 : (t - _split) / (1 - _split);
    }

    if (found == 1) {
        if (_last == -1) {
            // The first member was skipped over: give it its whole run now.
            _actions[0]->startWithTarget(_target);
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        } else if (_last == 0) {
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
    } else if (_last == 1) {
        // Running backwards: the second member goes back to its start.
        _actions[1]->update(0);
        _actions[1]->stop();
    }

    // An instant member that already acted is not run again.
    if (found == _last && _actions[found]->isDone()) return;
    // A member is started only on a change, so its captured start values last through its run.
    if (found != _last) _actions[found]->startWithTarget(_target);
    _actions[found]->update(newT);
    _last = found;
}

}  // namespace stage
