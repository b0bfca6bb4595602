#pragma once

#include "stage/actions/ActionEase.h"
#include "stage/actions/TweenFunction.h"

namespace stage {

// The family of power curves with a rate (the exponent).
class EaseRateAction : public ActionEase {
public:
    // Takes effect on the next update; clones and reverses copy it.
    void setRate(float rate) { _rate = rate; }
    float getRate() const { return _rate; }

protected:
    float _rate = 0;
};

// A rate kind: Self eases with Curve at its rate and reverses to its own kind, with the
// rate inverted when InvertRate is set.
template <class Self, float (*Curve)(float, float), bool InvertRate>
class EaseRateCurve : public EaseRateAction {
public:
    // Null when action is null.
    static Self* create(ActionInterval* action, float rate) {
        auto* ease = new (std::nothrow) Self();
        const bool initialised = ease && ease->initWithAction(action);
        if (initialised) ease->setRate(rate);
        return autoreleaseOrDelete(ease, initialised);
    }

    ActionEase* clone() const override { return Self::create(_inner->clone(), _rate); }
    ActionEase* reverse() const override { return Self::create(_inner->reverse(), InvertRate ? 1 / _rate : _rate); }
    void update(float t) override { _inner->update(Curve(t, _rate)); }
};

// time^rate; reverses to the rate 1/rate.
class EaseIn : public EaseRateCurve<EaseIn, tweenfunc::easeIn, true> {};
// time^(1/rate); reverses to the rate 1/rate.
class EaseOut : public EaseRateCurve<EaseOut, tweenfunc::easeOut, true> {};
// The two halves of time^rate; reverses to the same rate.
class EaseInOut : public EaseRateCurve<EaseInOut, tweenfunc::easeInOut, false> {};

}  // namespace stage
