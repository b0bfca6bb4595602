#pragma once
// Moves one property of a target (a gain, a pan, a pitch) along an interpolator's curve;
// modify(t) sets the value for t in 0..1 and, at the end, can stop the target.
#include "stage/audio/linux/CDFloatInterpolator.h"
#include "stage/audio/linux/CDSoundEngine.h"
#include "stage/audio/linux/CDSoundSource.h"
#include "stage/foundation/Ref.h"

namespace sound {

class CDPropertyModifier : public stage::Ref {
public:
    ~CDPropertyModifier() override;
    // Retains the target; false (with a log line) when the target is not of the kind the
    // modifier moves.
    bool init(stage::Ref* target, int interpolationType, float startVal, float endVal);
    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float value);
    float endValue() const { return _endValue; }
    void setEndValue(float value);
    int interpolationType() const;
    void setInterpolationType(int type);
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }
    stage::Ref* target() const { return _target; }

    virtual void _setTargetProperty(float) {}
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}
    virtual bool _allowableType(stage::Ref*) const { return true; }

private:
    CDFloatInterpolator* _interpolator = nullptr;
    float _startValue = 0.0f;
    float _endValue = 0.0f;
    stage::Ref* _target = nullptr;
    bool _stopTargetWhenComplete = false;
};

// A modifier of one property of one kind of target: its getter, its setter and what stops
// the target, as member pointers.
template <class Target, auto Getter, auto Setter, auto Stopper>
class CDTargetPropertyModifier : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override { (typedTarget()->*Setter)(value); }
    float _getTargetProperty() override { return (typedTarget()->*Getter)(); }
    void _stopTarget() override { (typedTarget()->*Stopper)(); }
    bool _allowableType(stage::Ref* candidate) const override { return dynamic_cast<Target*>(candidate) != nullptr; }

private:
    Target* typedTarget() const { return static_cast<Target*>(target()); }
};

// Gain of a CDSoundSource; stopping stops the source.
class CDSoundSourceFader
    : public CDTargetPropertyModifier<CDSoundSource, &CDSoundSource::gain, &CDSoundSource::setGain, &CDSoundSource::stop> {
};

// Pan of a CDSoundSource.
class CDSoundSourcePanner
    : public CDTargetPropertyModifier<CDSoundSource, &CDSoundSource::pan, &CDSoundSource::setPan, &CDSoundSource::stop> {
};

// Pitch of a CDSoundSource.
class CDSoundSourcePitchBender : public CDTargetPropertyModifier<CDSoundSource, &CDSoundSource::pitch,
                                                                 &CDSoundSource::setPitch, &CDSoundSource::stop> {};

// Master gain of a CDSoundEngine; stopping stops all its sounds.
class CDSoundEngineFader : public CDTargetPropertyModifier<CDSoundEngine, &CDSoundEngine::masterGain,
                                                           &CDSoundEngine::setMasterGain, &CDSoundEngine::stopAllSounds> {
};

}  // namespace sound
