/*
 * Declares the handle that lets a caller play, stop and adjust one pooled source, with its own
 * mute and enabled switches beside those of the engine.
 */
#pragma once
// A handle on one source of the engine's pool, locked from creation to destruction.
#include "stage/audio/linux/CDConfig.h"
#include "stage/foundation/Ref.h"

#include <AL/al.h>

namespace sound {

class CDSoundEngine;

class CDSoundSource : public stage::Ref, public CDAudioInterruptProtocol {
public:
    CDSoundSource() = default;
    ~CDSoundSource() override;
    bool init(ALuint sourceId, int sourceIndex, CDSoundEngine* engine);

    ALuint sourceId() const { return _sourceId; }
    int sourceIndex() const { return _sourceIndex; }
    int soundId() const { return _soundId; }
    ALenum lastError() const { return _lastError; }

    float pitch();
    void setPitch(float pitch);
    // The x of the source's position.
    float pan();
    void setPan(float pan);
    float gain();
    void setGain(float gain);
    bool looping();
    void setLooping(bool looping);
    bool isPlaying();
    void setSoundId(int soundId);
    float durationInSeconds();

    bool play();
    bool stop();
    bool pause();
    bool rewind();

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    friend class CDSoundEngine;
    ALenum noteError();

    // Outcome of the latest source call; a success overwrites an earlier error.
    ALenum _lastError = AL_NO_ERROR;
    ALuint _sourceId = 0;
    // -1 until init gives the handle its place in the pool.
    int _sourceIndex = -1;
    CDSoundEngine* _engine = nullptr;  // not retained
    // -1 until set. No method of this class writes it; the engine can, as a friend.
    int _soundId = -1;
    // The gain to restore on unmuting; gain() and setGain() work on it while muted.
    float _preMuteGain = 1.0f;
    bool _enabled = true;
    bool _mute = false;
};

}  // namespace sound
