#pragma once
// The platform side of the audio facade: background music through the audio manager's
// channel 0, effects through the buffer manager and the effect engine (group 0).
#include "stage/audio/linux/CDConfig.h"
#include "stage/foundation/Ref.h"

#include <AL/al.h>

#include <string>

namespace sound {

class CDAudioManager;
class CDBufferManager;
class CDSoundEngine;
class CDSoundSource;

class SimpleAudioEnginePlatform : public stage::Ref, public CDAudioInterruptProtocol {
public:
    static SimpleAudioEnginePlatform* sharedEngine();
    // Ends the manager and the buffer manager and drops the shared instance.
    static void end();

    ~SimpleAudioEnginePlatform() override;
    bool init();

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();

    ALuint playEffect(const std::string& filePath, bool loop);
    ALuint playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(ALuint soundId);
    void pauseEffect(ALuint soundId);
    void resumeEffect(ALuint soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);

    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    // An autoreleased source held on the file's sound; null when the file has no buffer.
    CDSoundSource* soundSourceForFile(const std::string& filePath);

    CDAudioManager* audioManager() const;
    CDSoundEngine* soundEngine() const;
    CDBufferManager* bufferManager() const;

private:
    bool _mute = false;
    bool _enabled = true;
};

}  // namespace sound
