#pragma once

#include "stage/actions/ActionEase.h"
#include "stage/actions/TweenFunction.h"

namespace stage {

// The family of elastic curves with a period.
class EaseElastic : public ActionEase {
public:
    // Takes effect on the next update; clones and reverses copy it.
    void setPeriod(float period) { _period = period; }
    float getPeriod() const { return _period; }

protected:
    float _period = 0.3f;
};

// An elastic kind: Self eases with Curve at its period and reverses to Partner with the
// same period.
template <class Self, class Partner, float (*Curve)(float, float)>
class EaseElasticCurve : public EaseElastic {
public:
    // Null when action is null.
    static Self* create(ActionInterval* action, float period = 0.3f) {
        auto* ease = new (std::nothrow) Self();
        const bool initialised = ease && ease->initWithAction(action);
        if (initialised) ease->setPeriod(period);
        return autoreleaseOrDelete(ease, initialised);
    }

    ActionEase* clone() const override { return Self::create(_inner->clone(), _period); }
    ActionEase* reverse() const override { return Partner::create(_inner->reverse(), _period); }
    void update(float t) override { _inner->update(Curve(t, _period)); }
};

class EaseElasticIn;
class EaseElasticOut;
class EaseElasticInOut;

// Elastic curves; in and out reverse to each other. The in-out curve takes a period of 0
// as 0.45 (getPeriod still answers 0).
class EaseElasticIn : public EaseElasticCurve<EaseElasticIn, EaseElasticOut, tweenfunc::elasticEaseIn> {};
class EaseElasticOut : public EaseElasticCurve<EaseElasticOut, EaseElasticIn, tweenfunc::elasticEaseOut> {};
class EaseElasticInOut : public EaseElasticCurve<EaseElasticInOut, EaseElasticInOut, tweenfunc::elasticEaseInOut> {};

}  // namespace stage
