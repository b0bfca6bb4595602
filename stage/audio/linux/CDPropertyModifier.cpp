#include "stage/audio/linux/CDPropertyModifier.h"

#include "stage/audio/linux/CDSoundEngine.h"
#include "stage/audio/linux/CDSoundSource.h"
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
    if (t < 1.0f) {
        _setTargetProperty(_interpolator->interpolate(t));
        return;
    }
    _setTargetProperty(_endValue);
    if (_stopTargetWhenComplete) _stopTarget();
}

namespace {
CDSoundSource* modifiedSoundSource(stage::Ref* target) { return dynamic_cast<CDSoundSource*>(target); }
CDSoundEngine* modifiedSoundEngine(stage::Ref* target) { return dynamic_cast<CDSoundEngine*>(target); }
}  // namespace

void CDSoundSourceFader::_setTargetProperty(float value) { modifiedSoundSource(target())->setGain(value); }
float CDSoundSourceFader::_getTargetProperty() { return modifiedSoundSource(target())->gain(); }
void CDSoundSourceFader::_stopTarget() { modifiedSoundSource(target())->stop(); }
bool CDSoundSourceFader::_allowableType(stage::Ref* t) const { return modifiedSoundSource(t) != nullptr; }

void CDSoundSourcePanner::_setTargetProperty(float value) { modifiedSoundSource(target())->setPan(value); }
float CDSoundSourcePanner::_getTargetProperty() { return modifiedSoundSource(target())->pan(); }
void CDSoundSourcePanner::_stopTarget() { modifiedSoundSource(target())->stop(); }
bool CDSoundSourcePanner::_allowableType(stage::Ref* t) const { return modifiedSoundSource(t) != nullptr; }

void CDSoundSourcePitchBender::_setTargetProperty(float value) { modifiedSoundSource(target())->setPitch(value); }
float CDSoundSourcePitchBender::_getTargetProperty() { return modifiedSoundSource(target())->pitch(); }
void CDSoundSourcePitchBender::_stopTarget() { modifiedSoundSource(target())->stop(); }
bool CDSoundSourcePitchBender::_allowableType(stage::Ref* t) const { return modifiedSoundSource(t) != nullptr; }

void CDSoundEngineFader::_setTargetProperty(float value) { modifiedSoundEngine(target())->setMasterGain(value); }
float CDSoundEngineFader::_getTargetProperty() { return modifiedSoundEngine(target())->masterGain(); }
void CDSoundEngineFader::_stopTarget() { modifiedSoundEngine(target())->stopAllSounds(); }
bool CDSoundEngineFader::_allowableType(stage::Ref* t) const { return modifiedSoundEngine(t) != nullptr; }

}  // namespace sound
