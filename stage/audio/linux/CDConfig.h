#pragma once
// Values the sound-effect path answers with instead of errors, and the engine's sizes.
#include <AL/al.h>

#include <cstdint>

namespace sound {

// Nothing played: disabled, not working, buffer not loaded or group blocked.
constexpr ALuint kCDSoundNotPlayed = 0xFEEDBAB;
// No source free in the group, or OpenAL failed to start it.
constexpr ALuint kCDNoSourceAvailable = 0xFEEDFAC;
// The buffer manager's answer for a file without a buffer.
constexpr int kCDNoBuffer = -1;

constexpr int kCDMaxSources = 32;
constexpr int kCDBufferTableStart = 64;
constexpr int kCDBufferTableStep = 16;
constexpr float kCDDefaultMixerRate = 44100.0f;

// Decoded PCM larger than this is refused: files come from downloaded packages.
constexpr int64_t kCDMaxDecodedBytes = int64_t(256) * 1024 * 1024;

// The notifications of the audio area (AudioNotifications).
constexpr const char* kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";
constexpr const char* kCDN_BadAlContext = "kCDN_BadAlContext";
constexpr const char* kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";

// What can be muted and disabled: the engine, its sources, the music channels, the
// manager and groups of them.
class CDAudioInterruptProtocol {
public:
    virtual ~CDAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

}  // namespace sound
