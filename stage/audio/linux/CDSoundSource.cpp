/*
 * Drives one OpenAL source through its id: property reads and writes go straight to OpenAL, and
 * each source call is followed by noteError, which keeps the outcome in _lastError. Buffer
 * attachment and duration are left to the engine, so _engine must be valid or null whenever it is
 * used. While muted, the source plays at gain 0 and the wanted gain waits in _preMuteGain.
 */
#include "stage/audio/linux/CDSoundSource.h"

#include "stage/audio/linux/AudioNotifications.h"
#include "stage/audio/linux/CDSoundEngine.h"
#include "stage/audio/linux/SoundLibraries.h"

#include <AL/alc.h>

namespace sound {

// Answers true even if the gain can't be read; the outcome of that read is in lastError().
bool CDSoundSource::init(ALuint sourceId, int sourceIndex, CDSoundEngine* engine) {
    _sourceId = sourceId;
    _sourceIndex = sourceIndex;
    _engine = engine;
    _enabled = true;
    _mute = false;
    library::alGetSourcef(_sourceId, AL_GAIN, &_preMuteGain);
    noteError();
    return true;
}

CDSoundSource::~CDSoundSource() {
    // The engine keeps the source locked for this handle, so it must hear when the handle ends.
    if (_engine) _engine->_soundSourcePreRelease(this);
}

ALenum CDSoundSource::noteError() {
    // alGetError also clears the flag, so one call per operation ties each error to its cause.
    _lastError = library::alGetError();
    return _lastError;
}

float CDSoundSource::pitch() {
    ALfloat value = 0.0f;
    library::alGetSourcef(_sourceId, AL_PITCH, &value);
    noteError();
    return value;
}

void CDSoundSource::setPitch(float pitch) {
    library::alSourcef(_sourceId, AL_PITCH, pitch);
    noteError();
}

float CDSoundSource::pan() {
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    library::alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    noteError();
    return x;
}

void CDSoundSource::setPan(float pan) {
    library::alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    noteError();
}

float CDSoundSource::gain() {
    // OpenAL would answer 0 here, the muted gain.
    if (_mute) return _preMuteGain;
    ALfloat value = 0.0f;
    library::alGetSourcef(_sourceId, AL_GAIN, &value);
    noteError();
    return value;
}

void CDSoundSource::setGain(float gain) {
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    library::alSourcef(_sourceId, AL_GAIN, gain);
    noteError();
}

bool CDSoundSource::looping() {
    ALint value = 0;
    library::alGetSourcei(_sourceId, AL_LOOPING, &value);
    noteError();
    return value == AL_TRUE;
}

void CDSoundSource::setLooping(bool looping) {
    library::alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    noteError();
}

bool CDSoundSource::isPlaying() {
    ALint state = 0;
    library::alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    noteError();
    return state == AL_PLAYING;
}

void CDSoundSource::setSoundId(int soundId) {
    if (_engine) _engine->_soundSourceAttachToBuffer(this, soundId);
}

// -1 when there is no engine to ask.
float CDSoundSource::durationInSeconds() { return _engine ? _engine->bufferDurationInSeconds(_soundId) : -1.0f; }

bool CDSoundSource::play() {
    if (!_enabled) return false;
    library::alSourcePlay(_sourceId);
    if (noteError() != AL_NO_ERROR) {
        // A missing context is announced to listeners; other errors only show in the result and
        // lastError().
        if (!library::alcGetCurrentContext()) AudioNotifications::post(kCDN_BadAlContext);
        return false;
    }
    return true;
}

bool CDSoundSource::stop() {
    library::alSourceStop(_sourceId);
    return noteError() == AL_NO_ERROR;
}

bool CDSoundSource::pause() {
    library::alSourcePause(_sourceId);
    return noteError() == AL_NO_ERROR;
}

bool CDSoundSource::rewind() {
    library::alSourceRewind(_sourceId);
    return noteError() == AL_NO_ERROR;
}

void CDSoundSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (mute) {
        // Read before _mute is set, because gain() answers the saved value once muted. Muting at
        // 0.7 saves 0.7; setGain(0.4) then changes only the saved value, and unmuting writes 0.4.
        _preMuteGain = gain();
        library::alSourcef(_sourceId, AL_GAIN, 0.0f);
        noteError();
        _mute = true;
    } else {
        // Cleared first, or setGain would only store the value and the source would stay silent.
        _mute = false;
        setGain(_preMuteGain);
    }
}

void CDSoundSource::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    // Enabling again doesn't restart the sound.
    if (!enabled) stop();
}

}  // namespace sound
