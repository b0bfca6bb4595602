#pragma once
// Streams one music file: 16-bit PCM decoded in slices into a few queued OpenAL buffers on
// its own source, in a context of its own on the effect engine's device (so the effects'
// listener gain never reaches it). A worker thread refills the queue, so a late frame
// never starves it.
#include "stage/foundation/Ref.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sf_private_tag;

namespace stage {
class Scheduler;
}

namespace sound {

class MusicPlayer : public stage::Ref {
public:
    static constexpr int kStreamBufferFrames = 4096;
    static constexpr int kStreamBufferCount = 4;

    // An autoreleased player for the file; null (with a log line) when the file does not
    // open or decode, or no audio device is there to play it.
    static MusicPlayer* create(const std::string& path);

    // The effect engine hands its device over when it starts and takes it back when it ends.
    static void attachDevice(ALCdevice* device, const ALCint* attributes);
    static void detachDevice(ALCdevice* device);
    // Refills every player's queue now (the loopback render calls it before each slice).
    static void serviceAll();

    ~MusicPlayer() override;

    bool prepareToPlay();
    bool play();
    // Keeps the position: play continues from it.
    void pause();
    // Keeps the position too; the queue is dropped.
    void stop();
    bool isPlaying() const;

    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const;
    // -1 forever, 0 once, n plays n + 1 times.
    int numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int loops);
    // 0..1.
    float volume() const { return _volume; }
    void setVolume(float volume);
    // Called on the main thread when the file played to its end (true) or decoding failed.
    void setDidFinishCallback(std::function<void(bool successfully)> callback) {
        _didFinish = std::move(callback);
    }

    int sampleRate() const { return _rate; }
    int channels() const { return _channels; }

private:
    MusicPlayer() = default;
    bool open(const std::string& path);
    void refillLocked();
    void startLocked();
    void dropQueueLocked();
    int64_t currentFrameLocked() const;
    int decodeSlice(int16_t* out, int frames);
    void releaseOpenAL();
    void workerLoop();

    struct QueuedSlice {
        ALuint buffer;
        int64_t startFrame;
        int frames;
    };

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::thread _worker;
    bool _quit = false;

    sf_private_tag* _file = nullptr;
    int _channels = 0;
    int _rate = 0;
    int64_t _frames = 0;
    int64_t _decodeFrame = 0;    // next frame the decoder reads
    int64_t _positionFrame = 0;  // where play starts when nothing is queued
    bool _endReached = false;
    int _loopsLeft = 0;

    ALCcontext* _context = nullptr;
    ALuint _source = 0;
    std::vector<ALuint> _freeBuffers;
    std::vector<QueuedSlice> _queued;
    std::vector<int16_t> _slice;

    bool _playing = false;
    bool _paused = false;
    int _numberOfLoops = 0;
    float _volume = 1.0f;
    std::function<void(bool)> _didFinish;
    stage::Scheduler* _scheduler = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace sound
