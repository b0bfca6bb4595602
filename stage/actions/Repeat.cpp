/*
 * Plays an inner action several times within one interval by stopping and restarting it at each
 * round boundary. _total counts the finished rounds against _times, and _nextDt holds the next
 * boundary as a fraction of the whole duration. update advances both, and isDone only compares the
 * counts.
 */
#include "stage/actions/Repeat.h"

#include "stage/actions/ActionInstant.h"
#include "stage/actions/ActionSupport.h"

#include <cmath>
#include <new>

namespace stage {

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
    Repeat* repeat = new (std::nothrow) Repeat();
    // The null test comes first because initWithAction reads the action's duration unchecked.
    if (repeat && action && repeat->initWithAction(action, times)) {
        repeat->autorelease();
        return repeat;
    }
    delete repeat;
    return nullptr;
}

Repeat::~Repeat() {
    if (_innerAction) _innerAction->release();
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times) {
    if (!initWithDuration(action->getDuration() * static_cast<float>(times))) return false;
    _times = times;
    _timesGiven = times;
    setRetained(_innerAction, action);
    _actionInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    // An instant action runs once fewer than asked; zero times stays zero.
    if (_actionInstant && _times > 0) --_times;
    _total = 0;
    return true;
}

void Repeat::setInnerAction(FiniteTimeAction* action) { setRetained(_innerAction, action); }

// Passes on the given count because initWithAction takes one off again for an instant action;
// handing over _times would lose a round with each copy.
Repeat* Repeat::clone() const { return Repeat::create(_innerAction->clone(), _timesGiven); }

Repeat* Repeat::reverse() const {
    FiniteTimeAction* reversed = _innerAction->reverse();
    return reversed ? Repeat::create(reversed, _timesGiven) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    _total = 0;
    // Four rounds of 2 seconds put the first boundary at 2 / 8 = 0.25.
    _nextDt = _innerAction->getDuration() / _duration;
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Repeat::stop() {
    _innerAction->stop();
    ActionInterval::stop();
}

void Repeat::update(float t) {
    if (t < _nextDt) {
        // Progress within the round is the fraction left after whole rounds: with four rounds, t =
        // 0.6 gives 2.4, so 0.4.
        _innerAction->update(std::fmod(t * static_cast<float>(_times), 1.0f));
        return;
    }
    // One long step can cross several boundaries. With four rounds, a jump from t = 0.1 to 0.6
    // closes two rounds and leaves _nextDt at 0.75.
    while (t > _nextDt && _total < _times) {
        _innerAction->update(1);
        ++_total;
        _innerAction->stop();
        _innerAction->startWithTarget(_target);
        _nextDt = _innerAction->getDuration() / _duration * static_cast<float>(_total + 1);
    }
    // At t = 1 the last boundary is normally equal to t, which the strict test above does not
    // pass, so the final round is counted here; otherwise isDone would stay false.
    if (t >= 1 && _total < _times) ++_total;
    if (_actionInstant) return;
    if (_total == _times) {
        _innerAction->update(1);
        _innerAction->stop();
    } else {
        _innerAction->update(t - (_nextDt - _innerAction->getDuration() / _duration));
    }
}

bool Repeat::isDone() const { return _total == _times; }

}  // namespace stage
