#pragma once

#include "stage/actions/ActionInstant.h"

#include <string>

namespace builder {

// Plays a sound file once at the instant it acts. The timeline's pitch, pan and gain are
// kept but the effect plays at the audio engine's defaults.
class SBSoundEffect : public stage::ActionInstant {
public:
    static SBSoundEffect* actionWithSoundFile(const std::string& file, float pitch, float pan, float gain);

    void update(float t) override;
    SBSoundEffect* clone() const override;
    SBSoundEffect* reverse() const override;

    const std::string& getSoundFile() const { return _soundFile; }
    float getPitch() const { return _pitch; }
    float getPan() const { return _pan; }
    float getGain() const { return _gain; }

protected:
    SBSoundEffect() = default;

    std::string _soundFile;
    float _pitch = 1.0f;
    float _pan = 0.0f;
    float _gain = 1.0f;
};

}  // namespace builder
