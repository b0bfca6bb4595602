#pragma once
// A long-sound channel: the owner of one music player, replaced for each new file.
#include "stage/audio/linux/CDConfig.h"
#include "stage/foundation/Ref.h"

#include <cstdint>
#include <string>

namespace sound {

class CDLongAudioSource;
class MusicPlayer;

// What a channel tells its owner (both optional).
class CDLongAudioSourceDelegate {
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource*) {}
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource*) {}
};

class CDLongAudioSource : public stage::Ref, public CDAudioInterruptProtocol {
public:
    ~CDLongAudioSource() override;
    bool init();

    // The same path again pauses and rewinds (which plays); another path makes a new
    // player. A file that does not open leaves the channel silent.
    void load(const std::string& filePath);
    void play();
    void stop();
    void pause();
    // Back to the start, playing.
    void rewind();
    // Only after pause (a stopped channel stays stopped).
    void resume();
    bool isPlaying() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    int64_t numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int64_t loops);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    // Disabling stops the channel and puts it back to the start, without playing.
    void setEnabled(bool enabled) override;

    MusicPlayer* audioSourcePlayer() const { return _audioSourcePlayer; }
    const std::string& audioSourceFilePath() const { return _audioSourceFilePath; }
    CDLongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(CDLongAudioSourceDelegate* delegate) { _delegate = delegate; }
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    int state() const { return _state; }
    bool systemPaused() const { return _systemPaused; }
    void setSystemPaused(bool systemPaused) { _systemPaused = systemPaused; }
    double systemPauseLocation() const { return _systemPauseLocation; }
    void setSystemPauseLocation(double seconds) { _systemPauseLocation = seconds; }

    // The player's calls.
    void audioPlayerDidFinishPlaying(MusicPlayer* player, bool successfully);
    void audioPlayerBeginInterruption(MusicPlayer*) {}
    void audioPlayerEndInterruption(MusicPlayer* player);

private:
    MusicPlayer* _audioSourcePlayer = nullptr;
    std::string _audioSourceFilePath;
    int64_t _numberOfLoops = 0;
    float _volume = 1.0f;
    CDLongAudioSourceDelegate* _delegate = nullptr;  // not retained
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    bool _stopped = false;
    bool _systemPaused = false;
    double _systemPauseLocation = 0.0;
    int _state = 0;
};

}  // namespace sound
