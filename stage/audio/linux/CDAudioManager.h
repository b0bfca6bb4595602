/*
 * Declares the one shared object through which background music, the effect engine and the audio
 * session are reached. The static calls choose a mode, create the instance and end it; the rest
 * act on that instance. It is also the delegate of its music channel, so the end of a track comes
 * back to it and goes on to a registered listener. Mute and enable settings pass down to the
 * engine and both channels.
 */
#pragma once
// Owns the effect engine and the two long-sound channels (channel 0 plays the background
// music), chooses the session category from a mode and takes interruptions.
#include "stage/audio/linux/CDConfig.h"
#include "stage/audio/linux/CDLongAudioSource.h"
#include "stage/foundation/Ref.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sound {

class CDSoundEngine;

class CDAudioManager : public stage::Ref, public CDLongAudioSourceDelegate, public CDAudioInterruptProtocol {
public:
    // Modes.
    static constexpr int kAMM_FxOnly = 0;
    static constexpr int kAMM_FxPlusMusic = 1;
    // The mode used when configure() was not called before creation.
    static constexpr int kAMM_FxPlusMusicIfNoOtherAudio = 2;
    static constexpr int kAMM_MediaPlayback = 3;
    static constexpr int kAMM_PlayAndRecord = 4;
    // Life states.
    static constexpr int kLSUninitialised = 0;
    static constexpr int kLSInitialising = 1;
    static constexpr int kLSInitialised = 2;
    // Resign behaviours.
    static constexpr int kAMRBDoNothing = 0;
    static constexpr int kAMRBStopPlay = 1;
    static constexpr int kAMRBStop = 2;

    // Read only when the instance is created; an existing one changes mode through setMode().
    static void configure(int mode);
    // Creates the instance if needed, and waits while a worker is creating it.
    static CDAudioManager* sharedManager();
    static int sharedManagerState();
    // Returns at once, and does nothing if creation has already begun or finished.
    static void initAsynchronously(int mode);
    static void end();

    ~CDAudioManager() override;
    bool init(int mode);

    void setMode(int mode);
    int mode() const { return _mode; }
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);

    CDLongAudioSource* audioSourceForChannel(int channel) const;
    // Returns null and loads nothing for a channel other than 0 or 1.
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);
    CDLongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    CDSoundEngine* soundEngine() const { return _soundEngine; }
    // False means that playing and resuming do not start music; preloading still works.
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void rewindBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    void setBackgroundMusicCompletionListener(stage::Ref* listener, void (stage::Ref::*selector)());
    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) override;

    // Resign handling: this platform sends no application notifications, so the host calls
    // the entry points itself when it wants the behaviour.
    void setResignBehavior(int resignBehavior, bool autoHandle);
    int resignBehavior() const { return _resignBehavior; }
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void beginInterruption() { audioSessionInterrupted(); }
    void endInterruption() { audioSessionResumed(); }
    void audioSessionInterrupted();
    void audioSessionResumed();
    void badAlContextHandler();
    bool interrupted() const { return _interrupted; }

private:
    CDSoundEngine* _soundEngine = nullptr;
    // The same object as _audioSourceChannels[0]. The vector's entry holds the reference, so this
    // pointer is not released separately.
    CDLongAudioSource* _backgroundMusic = nullptr;
    std::vector<CDLongAudioSource*> _audioSourceChannels;
    std::string _audioSessionCategory;
    int _mode = kAMM_FxPlusMusicIfNoOtherAudio;
    // Called with no arguments, and only while the listener is set as well.
    void (stage::Ref::*_backgroundMusicCompletionSelector)() = nullptr;
    stage::Ref* _backgroundMusicCompletionListener = nullptr;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    // True from applicationWillResignActive() until applicationDidBecomeActive().
    bool _resigned = false;
    // Set before the session is shut down and cleared before it is reopened, so repeated calls of
    // either kind return early.
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _enabled = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = kAMRBDoNothing;
};

}  // namespace sound
