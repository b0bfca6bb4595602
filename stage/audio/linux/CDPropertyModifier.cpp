/*
 * Turns a progress t into a property value of a retained target. init checks the target through
 * _allowableType and sets up the interpolator; modify asks that for the value and passes it to the
 * virtual setter, which subclasses point at a gain, pan or pitch.
 */
#include "stage/audio/linux/CDPropertyModifier.h"

#include "stage/foundation/Log.h"

namespace sound {

CDPropertyModifier::~CDPropertyModifier() {
    if (_target) _target->release();
    if (_interpolator) _interpolator->release();
}

bool CDPropertyModifier::init(stage::Ref* target, int interpolationType, float startVal, float endVal) {
    if (!target || !_allowableType(target)) {
        stage::log("audio: a property modifier got a target it cannot move");
        return false;
    }
    // Retained before the old one is released, so passing the same target again cannot drop its
    // last reference.
    target->retain();
    if (_target) _target->release();
    _target = target;
    _startValue = startVal;
    _endValue = endVal;
    if (!_interpolator) _interpolator = new CDFloatInterpolator();
    _interpolator->init(interpolationType, startVal, endVal);
    return true;
}

void CDPropertyModifier::setStartValue(float value) {
    _startValue = value;
    if (_interpolator) _interpolator->setStart(value);
}

// The value lives here and in the interpolator, and both must change together: modify reads the
// interpolator on the way and _endValue at the end.
void CDPropertyModifier::setEndValue(float value) {
    _endValue = value;
    if (_interpolator) _interpolator->setEnd(value);
}

int CDPropertyModifier::interpolationType() const { return _interpolator ? _interpolator->interpolationType() : 0; }

void CDPropertyModifier::setInterpolationType(int type) {
    if (_interpolator) _interpolator->setInterpolationType(type);
}

void CDPropertyModifier::modify(float t) {
    if (!_target || !_interpolator) return;
    // A NaN t fails this test too and so ends the modification.
    if (t < 1.0f) {
        _setTargetProperty(_interpolator->interpolate(t));
        return;
    }
    _setTargetProperty(_endValue);
    if (_stopTargetWhenComplete) _stopTarget();
}

}  // namespace sound
