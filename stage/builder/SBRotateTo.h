#pragma once

#include "stage/actions/ActionInterval.h"
#include "stage/actions/ActionSupport.h"
#include "stage/scene/Node.h"

#include <new>

namespace builder {

// Turns one angle of the target to a destination by plain interpolation from where it
// starts: unlike the engine's RotateTo the angle is not wrapped, so a timeline that goes
// from 350 to 10 degrees turns back through 180, as the document's author drew it.
template <class Self, float (stage::Node::*Get)() const, void (stage::Node::*Set)(float)>
class SBRotateAngleTo : public stage::ActionInterval {
public:
    static Self* create(float duration, float angle) {
        auto* action = new (std::nothrow) Self();
        return stage::autoreleaseOrDelete(action, action && action->initWithDuration(duration, angle));
    }

    bool initWithDuration(float duration, float angle) {
        if (!ActionInterval::initWithDuration(duration)) return false;
        _dstAngle = angle;
        return true;
    }

    stage::ActionInterval* clone() const override { return create(_duration, _dstAngle); }
    // An absolute turn has no reverse.
    stage::ActionInterval* reverse() const override { return nullptr; }
    void startWithTarget(stage::Node* target) override {
        ActionInterval::startWithTarget(target);
        _startAngle = (target->*Get)();
        _diffAngle = _dstAngle - _startAngle;
    }
    void update(float t) override {
        if (_target) (_target->*Set)(_startAngle + _diffAngle * t);
    }

    float getStartAngle() const { return _startAngle; }
    float getDiffAngle() const { return _diffAngle; }

protected:
    float _startAngle = 0;
    float _dstAngle = 0;
    float _diffAngle = 0;
};

class SBRotateTo : public SBRotateAngleTo<SBRotateTo, &stage::Node::getRotation, &stage::Node::setRotation> {};
class SBRotateXTo
    : public SBRotateAngleTo<SBRotateXTo, &stage::Node::getRotationSkewX, &stage::Node::setRotationSkewX> {};
class SBRotateYTo
    : public SBRotateAngleTo<SBRotateYTo, &stage::Node::getRotationSkewY, &stage::Node::setRotationSkewY> {};

}  // namespace builder
