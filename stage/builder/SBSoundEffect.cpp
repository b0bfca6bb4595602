/*
 * Plays a sound file through the shared audio engine when the action fires, from a file name
 * copied in at creation.
 */
#include "stage/builder/SBSoundEffect.h"

#include "stage/actions/ActionSupport.h"
#include "stage/audio/SimpleAudioEngine.h"

#include <new>

namespace builder {

SBSoundEffect* SBSoundEffect::actionWithSoundFile(const std::string& file, float pitch, float pan, float gain) {
    auto* action = new (std::nothrow) SBSoundEffect();
    if (action) {
        action->_soundFile = file;
        action->_pitch = pitch;
        action->_pan = pan;
        action->_gain = gain;
    }
    // If the nothrow allocation failed, action is null and the flag is false.
    return stage::autoreleaseOrDelete(action, action != nullptr);
}

void SBSoundEffect::update(float) {
    sound::SimpleAudioEngine::getInstance()->playEffect(_soundFile.c_str(), false, 1.0f, 0.0f, 1.0f);
}

SBSoundEffect* SBSoundEffect::clone() const { return actionWithSoundFile(_soundFile, _pitch, _pan, _gain); }

// A sound cannot be undone, so the reverse plays the same file.
SBSoundEffect* SBSoundEffect::reverse() const { return clone(); }

}  // namespace builder
