/*
 * Declares a component that remembers one sound file and one loop flag and offers the audio
 * engine's music and effect calls beside them. The preload methods set that pair, and the play
 * methods without arguments use it. Volume, pause and stop calls go to the shared engine, so they
 * reach beyond this component.
 */
#pragma once

#include <string>

#include "stage/foundation/Component.h"
#include "stage/foundation/ObjectFactory.h"

namespace editor {

// A scene object's music or sound effect, played through the audio engine.
class ComAudio : public stage::Component {
public:
    static ComAudio* create();
    static stage::Ref* createInstance();
    static stage::ObjectFactory::TInfo __Type;

    bool init() override;
    void onEnter() override;
    // Stops the engine's music and every effect, not only this component's.
    void onExit() override;
    bool serialize(void* r) override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;

    void end();
    void preloadBackgroundMusic(const char* filePath);
    void playBackgroundMusic(const char* filePath, bool loop);
    void playBackgroundMusic(const char* filePath);
    // Needs a file stored earlier by a preload or by setFile.
    void playBackgroundMusic();
    void stopBackgroundMusic(bool releaseData);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);
    unsigned int playEffect(const char* filePath, bool loop);
    unsigned int playEffect(const char* filePath);
    unsigned int playEffect();
    void pauseEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int soundId);
    void resumeAllEffects();
    void stopEffect(unsigned int soundId);
    void stopAllEffects();
    void preloadEffect(const char* filePath);
    void unloadEffect(const char* filePath);

    // Null becomes empty text, so getFile never returns null. The engine is not told.
    void setFile(const char* filePath) { _filePath = filePath != nullptr ? filePath : ""; }
    // The pointer belongs to _filePath and may dangle after the next setFile or preload.
    const char* getFile() const { return _filePath.c_str(); }
    void setLoop(bool loop) { _loop = loop; }
    bool isLoop() const { return _loop; }

protected:
    ComAudio();

private:
    // One path for both music and effects.
    std::string _filePath;
    // Cleared by each preload, so call setLoop after preloading.
    bool _loop = false;
};

}  // namespace editor
