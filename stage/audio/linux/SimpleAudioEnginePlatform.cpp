/*
 * Forwards music and effect calls to one set of audio objects held in file-level pointers; the
 * instance itself keeps only its mute and enabled flags. sharedEngine creates the instance and its
 * init fills the pointers, and end takes them down again. Music calls go to the manager, while an
 * effect call first turns the file path into a buffer id and hands that id to the sound engine.
 * The forwarding calls test the pointer they need first, so without it they do nothing or return a
 * value such as false, 0 or kCDSoundNotPlayed.
 */
#include "stage/audio/linux/SimpleAudioEnginePlatform.h"

#include "stage/audio/linux/CDAudioManager.h"
#include "stage/audio/linux/CDBufferManager.h"
#include "stage/audio/linux/CDSoundEngine.h"
#include "stage/audio/linux/CDSoundSource.h"
#include "stage/foundation/Log.h"

#include <mutex>

namespace sound {

namespace {
std::recursive_mutex s_platformEngineMutex;
SimpleAudioEnginePlatform* s_platformEngine = nullptr;
CDAudioManager* s_platformManager = nullptr;
// Borrowed from the manager in init and not retained or released here, unlike the buffer manager,
// which init creates and this code releases.
CDSoundEngine* s_platformSoundEngine = nullptr;
CDBufferManager* s_platformBufferManager = nullptr;
}  // namespace

SimpleAudioEnginePlatform* SimpleAudioEnginePlatform::sharedEngine() {
    std::lock_guard<std::recursive_mutex> lock(s_platformEngineMutex);
    if (!s_platformEngine) {
        auto* engine = new SimpleAudioEnginePlatform();
        // init runs before the shared pointer is set, so its second-instance check sees null and
        // passes.
        engine->init();
        s_platformEngine = engine;
    }
    return s_platformEngine;
}

void SimpleAudioEnginePlatform::end() {
    std::lock_guard<std::recursive_mutex> lock(s_platformEngineMutex);
    s_platformManager = nullptr;
    // The buffer manager goes before the manager: it unloads nothing, but it must not
    // outlive the engine it points to.
    if (s_platformBufferManager) s_platformBufferManager->release();
    // Nulled so that the destructor, which may run from the release below, does not release it a
    // second time.
    s_platformBufferManager = nullptr;
    CDAudioManager::end();
    // If this drops the last reference, the destructor runs while the shared pointer still equals
    // this, so it goes on to clear the sound engine pointer as well.
    if (s_platformEngine) s_platformEngine->release();
    s_platformEngine = nullptr;
}

bool SimpleAudioEnginePlatform::init() {
    // Passes for the first instance, when the pointer is still null, and for a repeated init on
    // the shared one. Another instance is refused before it can touch the shared pointers.
    if (s_platformEngine && s_platformEngine != this) {
        stage::log("Attempted to allocate a second instance of a singleton.");
        return false;
    }
    s_platformManager = CDAudioManager::sharedManager();
    s_platformSoundEngine = s_platformManager->soundEngine();
    // A repeated init replaces the buffer manager, so the old one is released before its pointer
    // is overwritten.
    if (s_platformBufferManager) s_platformBufferManager->release();
    s_platformBufferManager = new CDBufferManager();
    s_platformBufferManager->initWithEngine(s_platformSoundEngine);
    _mute = false;
    _enabled = true;
    return true;
}

SimpleAudioEnginePlatform::~SimpleAudioEnginePlatform() {
    // Without this return, deleting a refused instance would clear the pointers the shared
    // instance still uses.
    if (s_platformEngine && s_platformEngine != this) return;  // a refused second instance
    s_platformManager = nullptr;
    s_platformSoundEngine = nullptr;
    if (s_platformBufferManager) s_platformBufferManager->release();
    s_platformBufferManager = nullptr;
}

// These hand out the shared pointers without a retain and create nothing, so the result is null
// while a pointer is unset.
CDAudioManager* SimpleAudioEnginePlatform::audioManager() const { return s_platformManager; }
CDSoundEngine* SimpleAudioEnginePlatform::soundEngine() const { return s_platformSoundEngine; }
CDBufferManager* SimpleAudioEnginePlatform::bufferManager() const { return s_platformBufferManager; }

void SimpleAudioEnginePlatform::preloadBackgroundMusic(const std::string& filePath) {
    if (s_platformManager) s_platformManager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEnginePlatform::playBackgroundMusic(const std::string& filePath) {
    playBackgroundMusic(filePath, true);
}

void SimpleAudioEnginePlatform::playBackgroundMusic(const std::string& filePath, bool loop) {
    if (s_platformManager) s_platformManager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEnginePlatform::stopBackgroundMusic() {
    if (s_platformManager) s_platformManager->stopBackgroundMusic();
}

void SimpleAudioEnginePlatform::pauseBackgroundMusic() {
    if (s_platformManager) s_platformManager->pauseBackgroundMusic();
}

void SimpleAudioEnginePlatform::resumeBackgroundMusic() {
    if (s_platformManager) s_platformManager->resumeBackgroundMusic();
}

void SimpleAudioEnginePlatform::rewindBackgroundMusic() {
    if (s_platformManager) s_platformManager->rewindBackgroundMusic();
}

bool SimpleAudioEnginePlatform::isBackgroundMusicPlaying() {
    return s_platformManager && s_platformManager->isBackgroundMusicPlaying();
}

bool SimpleAudioEnginePlatform::willPlayBackgroundMusic() {
    return s_platformManager && s_platformManager->willPlayBackgroundMusic();
}

ALuint SimpleAudioEnginePlatform::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

ALuint SimpleAudioEnginePlatform::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                             float gain) {
    if (!s_platformBufferManager || !s_platformSoundEngine) return kCDSoundNotPlayed;
    // This id names the file's buffer. The ALuint that playSound returns is a separate id, and
    // that is the one stopEffect, pauseEffect and resumeEffect take.
    const int soundId = s_platformBufferManager->bufferForFile(filePath, true);
    if (soundId == kCDNoBuffer) return kCDSoundNotPlayed;
    return s_platformSoundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEnginePlatform::stopEffect(ALuint soundId) {
    if (s_platformSoundEngine) s_platformSoundEngine->stopSound(soundId);
}

void SimpleAudioEnginePlatform::pauseEffect(ALuint soundId) {
    if (s_platformSoundEngine) s_platformSoundEngine->pauseSound(soundId);
}

void SimpleAudioEnginePlatform::resumeEffect(ALuint soundId) {
    if (s_platformSoundEngine) s_platformSoundEngine->resumeSound(soundId);
}

void SimpleAudioEnginePlatform::pauseAllEffects() {
    if (s_platformSoundEngine) s_platformSoundEngine->pauseAllSounds();
}

void SimpleAudioEnginePlatform::resumeAllEffects() {
    if (s_platformSoundEngine) s_platformSoundEngine->resumeAllSounds();
}

void SimpleAudioEnginePlatform::stopAllEffects() {
    if (s_platformSoundEngine) s_platformSoundEngine->stopAllSounds();
}

// Makes the same bufferForFile call as playEffect but drops the result, so the caller is not told
// when a file gives no buffer.
void SimpleAudioEnginePlatform::preloadEffect(const std::string& filePath) {
    if (s_platformBufferManager) s_platformBufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEnginePlatform::unloadEffect(const std::string& filePath) {
    if (s_platformBufferManager) s_platformBufferManager->releaseBufferForFile(filePath);
}

float SimpleAudioEnginePlatform::backgroundMusicVolume() {
    return s_platformManager ? s_platformManager->backgroundMusic()->volume() : 0.0f;
}

void SimpleAudioEnginePlatform::setBackgroundMusicVolume(float volume) {
    if (s_platformManager) s_platformManager->backgroundMusic()->setVolume(volume);
}

float SimpleAudioEnginePlatform::effectsVolume() {
    return s_platformSoundEngine ? s_platformSoundEngine->masterGain() : 0.0f;
}

void SimpleAudioEnginePlatform::setEffectsVolume(float volume) {
    if (s_platformSoundEngine) s_platformSoundEngine->setMasterGain(volume);
}

void SimpleAudioEnginePlatform::setMute(bool mute) {
    // Compared with this object's own flag, not the manager's state, so a repeated value is not
    // passed on even if the manager was changed directly.
    if (mute == _mute) return;
    _mute = mute;
    if (s_platformManager) s_platformManager->setMute(mute);
}

void SimpleAudioEnginePlatform::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    // Recorded even when there is no manager to tell, so enabled() reports the last value set
    // here.
    _enabled = enabled;
    if (s_platformManager) s_platformManager->setEnabled(enabled);
}

// Reaches a buffer id the same way as playEffect, then asks the engine for a source object in
// group 0 rather than calling playSound. Failure is null here, not kCDSoundNotPlayed.
CDSoundSource* SimpleAudioEnginePlatform::soundSourceForFile(const std::string& filePath) {
    if (!s_platformBufferManager || !s_platformSoundEngine) return nullptr;
    const int soundId = s_platformBufferManager->bufferForFile(filePath, true);
    if (soundId == kCDNoBuffer) return nullptr;
    return s_platformSoundEngine->soundSourceForSound(soundId, 0);
}

}  // namespace sound
