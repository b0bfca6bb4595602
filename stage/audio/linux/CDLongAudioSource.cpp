/*
 * Drives one music player per channel and keeps the channel's own volume, loop count, mute and
 * pause state, so that they outlast a change of player. load makes or reuses the player and pushes
 * the kept settings into it; the transport calls then update the flags and forward to the player
 * when there is one. The _stopped flag, set by stop or by disabling, makes resume do nothing until
 * play or rewind clears it.
 */
#include "stage/audio/linux/CDLongAudioSource.h"

#include "stage/audio/linux/CDAudioManager.h"
#include "stage/audio/linux/CDUtilities.h"
#include "stage/audio/linux/MusicPlayer.h"

namespace sound {

bool CDLongAudioSource::init() {
    _state = 0;
    _volume = 1.0f;
    _mute = false;
    _enabled = true;
    _paused = false;
    _stopped = false;
    return true;
}

CDLongAudioSource::~CDLongAudioSource() {
    if (_audioSourcePlayer) {
        _audioSourcePlayer->stop();
        // The callback captures this, and the player may outlive the release below, so it is
        // cleared before letting go.
        _audioSourcePlayer->setDidFinishCallback(nullptr);
        _audioSourcePlayer->release();
    }
}

void CDLongAudioSource::load(const std::string& filePath) {
    if (_state == 1 && filePath == _audioSourceFilePath) {
        pause();
        rewind();
    } else {
        if (_state == 1 && _audioSourcePlayer) {
            // A pool may still hold the old player: it must fall silent now.
            _audioSourcePlayer->stop();
            _audioSourcePlayer->setDidFinishCallback(nullptr);
            _audioSourcePlayer->release();
            _audioSourcePlayer = nullptr;
        }
        _audioSourceFilePath = filePath;
        const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
        _audioSourcePlayer = MusicPlayer::create(path);
        if (_audioSourcePlayer) {
            _audioSourcePlayer->retain();
            _audioSourcePlayer->prepareToPlay();
            MusicPlayer* player = _audioSourcePlayer;
            _audioSourcePlayer->setDidFinishCallback(
                [this, player](bool successfully) { audioPlayerDidFinishPlaying(player, successfully); });
            if (_delegate) _delegate->cdAudioSourceFileDidChange(this);
        }
    }
    // Applied after both branches: a new player has none of the channel's settings, and a muted
    // channel must give it volume 0.
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setVolume(_mute ? 0.0f : _volume);
        _audioSourcePlayer->setNumberOfLoops(int(_numberOfLoops));
    }
    // Set even when no player could be made, which is why isPlaying tests the pointer as well.
    _state = 1;
}

void CDLongAudioSource::play() {
    if (!_enabled) return;
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_audioSourcePlayer) _audioSourcePlayer->play();
}

void CDLongAudioSource::stop() {
    _paused = false;
    _stopped = true;
    if (_audioSourcePlayer) _audioSourcePlayer->stop();
}

void CDLongAudioSource::pause() {
    _paused = true;
    if (_audioSourcePlayer) _audioSourcePlayer->pause();
}

void CDLongAudioSource::rewind() {
    _paused = false;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setCurrentTime(0.0);
        // A disabled channel goes back to the start without sounding.
        if (_enabled) _audioSourcePlayer->play();
    }
    _stopped = false;
}

void CDLongAudioSource::resume() {
    if (_stopped) return;
    _paused = false;
    if (_audioSourcePlayer) _audioSourcePlayer->play();
}

bool CDLongAudioSource::isPlaying() const {
    if (_state != 1 || !_audioSourcePlayer) return false;
    return _audioSourcePlayer->isPlaying();
}

// While muted, the value is just stored; setMute(false) sends it to the player.
void CDLongAudioSource::setVolume(float volume) {
    _volume = volume;
    if (_state == 1 && !_mute && _audioSourcePlayer) _audioSourcePlayer->setVolume(volume);
}

void CDLongAudioSource::setNumberOfLoops(int64_t loops) {
    // The player takes an int; numberOfLoops() answers with the full 64-bit value.
    if (_audioSourcePlayer) _audioSourcePlayer->setNumberOfLoops(int(loops));
    _numberOfLoops = loops;
}

void CDLongAudioSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (_audioSourcePlayer) _audioSourcePlayer->setVolume(mute ? 0.0f : _volume);
    _mute = mute;
}

// Enabling restarts nothing: _stopped is still set from the disabling, so play or rewind must
// follow.
void CDLongAudioSource::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (enabled) return;
    // Stopped at the start, not playing: a disabled channel stays silent.
    _paused = false;
    _stopped = true;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->stop();
        _audioSourcePlayer->setCurrentTime(0.0);
    }
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(MusicPlayer*, bool) {
    if (_delegate) _delegate->cdAudioSourceDidFinishPlaying(this);
}

void CDLongAudioSource::audioPlayerEndInterruption(MusicPlayer* player) {
    // Background music comes back only if the manager still wants it. The state is tested first,
    // so sharedManager() is not called here unless the manager is initialised.
    if (_backgroundMusic && CDAudioManager::sharedManagerState() == CDAudioManager::kLSInitialised &&
        !CDAudioManager::sharedManager()->willPlayBackgroundMusic())
        return;
    if (player) player->play();
}

}  // namespace sound
