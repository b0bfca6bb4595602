#pragma once
// Moves one property of a target (a gain, a pan, a pitch) along an interpolator's curve;
// modify(t) sets the value for t in 0..1 and, at the end, can stop the target.
#include "stage/audio/linux/CDFloatInterpolator.h"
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

// Gain of a CDSoundSource; stopping stops the source.
class CDSoundSourceFader : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    bool _allowableType(stage::Ref* target) const override;
};

// Pan of a CDSoundSource.
class CDSoundSourcePanner : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    bool _allowableType(stage::Ref* target) const override;
};

// Pitch of a CDSoundSource.
class CDSoundSourcePitchBender : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    bool _allowableType(stage::Ref* target) const override;
};

// Master gain of a CDSoundEngine; stopping stops all its sounds.
class CDSoundEngineFader : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    bool _allowableType(stage::Ref* target) const override;
};

}  // namespace sound
