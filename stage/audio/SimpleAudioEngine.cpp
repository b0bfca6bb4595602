/*
 * Forwards music and effect calls to the platform engine, turning file names into full paths and
 * limiting volumes on the way. The only state kept here is a pointer to the facade, made on first
 * use and cleared by end. That pointer has no lock, so first use and end must not overlap on
 * different threads.
 */
#include "stage/audio/SimpleAudioEngine.h"

#include "stage/audio/linux/SimpleAudioEnginePlatform.h"
#include "stage/platform/FileUtils.h"

#include <string>

namespace sound {

namespace {
SimpleAudioEngine* s_audioFacade = nullptr;

std::string resolveAudioName(const char* filePath) {
    // Building a std::string from null is undefined, so a null name becomes an empty one.
    if (!filePath) return std::string();
    return stage::FileUtils::getInstance()->fullPathForFilename(filePath);
}

SimpleAudioEnginePlatform* audioPlatform() { return SimpleAudioEnginePlatform::sharedEngine(); }

float clampAudioVolume(float volume) {
    if (volume < 0.0f) return 0.0f;
    if (volume >= 1.0f) return 1.0f;
    // NaN fails both comparisons above and is unequal to itself, so it becomes 0. Otherwise -0.5
    // gives 0 and 1.7 gives 1.
    return volume == volume ? volume : 0.0f;
}
}  // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    if (!s_audioFacade) s_audioFacade = new SimpleAudioEngine();
    return s_audioFacade;
}

// Never creates the facade, so the result is null before the first getInstance and after end.
SimpleAudioEngine* SimpleAudioEngine::existingInstance() { return s_audioFacade; }

// Pointers obtained earlier from getInstance dangle after this; a later getInstance makes a new
// facade. The platform engine is ended even when no facade exists.
void SimpleAudioEngine::end() {
    if (s_audioFacade) {
        delete s_audioFacade;
        s_audioFacade = nullptr;
    }
    SimpleAudioEnginePlatform::end();
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    audioPlatform()->preloadBackgroundMusic(resolveAudioName(filePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    audioPlatform()->playBackgroundMusic(resolveAudioName(filePath), loop);
}

// The argument is ignored, so true and false act alike.
void SimpleAudioEngine::stopBackgroundMusic(bool) { audioPlatform()->stopBackgroundMusic(); }
void SimpleAudioEngine::pauseBackgroundMusic() { audioPlatform()->pauseBackgroundMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { audioPlatform()->resumeBackgroundMusic(); }
void SimpleAudioEngine::rewindBackgroundMusic() { audioPlatform()->rewindBackgroundMusic(); }
bool SimpleAudioEngine::willPlayBackgroundMusic() { return audioPlatform()->willPlayBackgroundMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() { return audioPlatform()->isBackgroundMusicPlaying(); }
float SimpleAudioEngine::getBackgroundMusicVolume() { return audioPlatform()->backgroundMusicVolume(); }

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    audioPlatform()->setBackgroundMusicVolume(clampAudioVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume() { return audioPlatform()->effectsVolume(); }

void SimpleAudioEngine::setEffectsVolume(float volume) { audioPlatform()->setEffectsVolume(clampAudioVolume(volume)); }

// Pitch, pan and gain go through unchanged, unlike the volumes.
unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain) {
    return audioPlatform()->playEffect(resolveAudioName(filePath), loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) { audioPlatform()->pauseEffect(soundId); }
void SimpleAudioEngine::pauseAllEffects() { audioPlatform()->pauseAllEffects(); }
void SimpleAudioEngine::resumeEffect(unsigned int soundId) { audioPlatform()->resumeEffect(soundId); }
void SimpleAudioEngine::resumeAllEffects() { audioPlatform()->resumeAllEffects(); }
void SimpleAudioEngine::stopEffect(unsigned int soundId) { audioPlatform()->stopEffect(soundId); }
void SimpleAudioEngine::stopAllEffects() { audioPlatform()->stopAllEffects(); }

void SimpleAudioEngine::preloadEffect(const char* filePath) {
    audioPlatform()->preloadEffect(resolveAudioName(filePath));
}

// Resolves the name just as preloadEffect and playEffect do, so that the same file name leads to
// the same path.
void SimpleAudioEngine::unloadEffect(const char* filePath) {
    audioPlatform()->unloadEffect(resolveAudioName(filePath));
}

}  // namespace sound
