#pragma once

#include "stage/actions/ActionInterval.h"
#include "stage/actions/ActionSupport.h"

#include <new>

namespace stage {

// Wraps an interval action and changes its pace: the ease runs on its own clock and hands
// each normalised time, passed through an easing curve, to the inner action's update
// (values outside 0 to 1 included). The inner action is started, updated and stopped
// through the ease only, never stepped.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;

    // Duration from the inner action (0 becomes FLT_EPSILON); retains it. False for null.
    bool initWithAction(ActionInterval* action);
    virtual ActionInterval* getInnerAction() { return _inner; }

    ActionEase* clone() const override = 0;
    ActionEase* reverse() const override = 0;
    void startWithTarget(Node* target) override;
    // Stops the inner action first.
    void stop() override;
    // Hands t on unchanged (each kind eases it).
    void update(float t) override;

protected:
    ActionEase() = default;

    ActionInterval* _inner = nullptr;  // retained
};

// The shape shared by the ease kinds with a fixed curve: Self eases with Curve and
// reverses to Partner over the inner action's reverse (null when that has none). Base is
// ActionEase or one of its abstract families.
template <class Self, class Partner, float (*Curve)(float), class Base = ActionEase>
class EaseCurve : public Base {
public:
    // Null when action is null.
    static Self* create(ActionInterval* action) {
        auto* ease = new (std::nothrow) Self();
        return autoreleaseOrDelete(ease, ease && ease->initWithAction(action));
    }

    ActionEase* clone() const override { return Self::create(this->_inner->clone()); }
    ActionEase* reverse() const override { return Partner::create(this->_inner->reverse()); }
    void update(float t) override { this->_inner->update(Curve(t)); }
};

}  // namespace stage
