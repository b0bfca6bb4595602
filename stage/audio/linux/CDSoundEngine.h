#pragma once
// Plays short sounds through OpenAL: the device and context, a pool of at most 32 sources
// split into groups, and a growing table of buffers indexed by sound id.
#include "stage/audio/linux/CDConfig.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Value.h"
#include "stage/foundation/Vector.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sound {

class CDSoundSource;

// One file for the asynchronous loader.
class CDBufferLoadRequest : public stage::Ref {
public:
    bool init(int soundId, const std::string& filePath);
    int soundId() const { return _soundId; }
    const std::string& filePath() const { return _filePath; }

private:
    int _soundId = 0;
    std::string _filePath;
};

class CDSoundEngine : public stage::Ref, public CDAudioInterruptProtocol {
public:
    // Kept for engines made afterwards; this platform has no mixer-rate control.
    static void setMixerSampleRate(float sampleRate);
    // Engines made afterwards open a loopback device (stereo, 16-bit, that rate) whose mix
    // renderLoopback hands out; 0 goes back to the default device.
    static void useLoopbackDevice(int sampleRate);

    CDSoundEngine() = default;
    ~CDSoundEngine() override;
    // Sets up OpenAL; true even without a device (the engine then is not functioning).
    bool init();

    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    void resumeSound(ALuint sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);

    void defineSourceGroups(const int* sizes, int total);
    // Entries that are not numbers count as 0.
    void defineSourceGroups(const stage::ValueVector& sizes);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // true blocks the group (and stops it); false lets it play again.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;

    int sourceGroupTotal() const { return int(_sourceGroups.size()); }
    int sourceTotal() const { return _sourceTotal; }
    bool functioning() const { return _functioning; }
    bool getGainWorks() const { return _getGainWorks; }
    ALenum lastErrorCode() const { return _lastErrorCode.load(); }
    ALCcontext* openALContext() const { return _context; }
    float asynchLoadProgress() const { return _asynchLoadProgress.load(); }
    void setAsynchLoadProgress(float progress) { _asynchLoadProgress.store(progress); }
    int bufferTotal() const;

    bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, void* soundData, ALenum format, ALsizei size, ALsizei freq);
    // Loads the requests in order on a worker thread, then posts "kCDN_AsynchLoadComplete".
    void loadBuffersAsynchronously(const stage::Vector<CDBufferLoadRequest*>& loadRequests);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId);
    float bufferDurationInSeconds(int soundId);
    ALsizei bufferSizeInBytes(int soundId);
    ALsizei bufferFrequencyInHertz(int soundId);

    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    // An autoreleased handle on a source of the group attached to the sound, locked until
    // the handle goes away; null when none.
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);
    void _soundSourcePreRelease(CDSoundSource* soundSource);
    bool _soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);
    void _dumpSourceGroupsInfo() {}

    // Renders the next frames of the device's mix (music included) as interleaved stereo;
    // answers the frames rendered, 0 when this engine is not on a loopback device.
    int renderLoopback(int16_t* out, int frames);

private:
    struct BufferInfo {
        ALuint bufferId = 0;
        int state = 0;  // 0 empty, 1 loaded, 2 failed
        ALenum format = 0;
        ALsizei size = 0;
        ALsizei frequency = 0;
    };
    struct SourceInfo {
        bool usable = false;
        ALuint sourceId = 0;
        ALuint attachedBufferId = 0;
    };
    struct SourceGroup {
        int startIndex = 0;
        int currentIndex = 0;
        bool blocked = false;
        bool nonInterruptible = false;
        std::vector<int> statuses;  // pool index << 1, bit 0 while locked
    };

    void generateSources();
    bool generateBuffers(int first, int last);
    int findSourceIndex(int sourceGroupId);
    bool growBufferTable(int soundId);
    bool validBufferIdLocked(int soundId) const;
    void joinLoader();

    std::vector<BufferInfo> _buffers;
    SourceInfo _sources[kCDMaxSources];
    std::vector<SourceGroup> _sourceGroups;
    ALCdevice* _device = nullptr;
    ALCcontext* _context = nullptr;
    bool _loopback = false;
    float _preMuteGain = 1.0f;
    // Held for every read or change of the buffer table: the asynchronous loader fills it.
    mutable std::recursive_mutex _bufferMutex;
    std::mutex _loaderMutex;
    std::thread _loader;
    bool _mute = false;
    bool _enabled = true;
    // Written by the loader thread too.
    std::atomic<ALenum> _lastErrorCode{AL_NO_ERROR};
    bool _functioning = false;
    std::atomic<float> _asynchLoadProgress{0.0f};
    bool _getGainWorks = false;
    int _sourceTotal = 0;
};

}  // namespace sound
