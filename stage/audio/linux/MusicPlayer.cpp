/*
 * Streams music files through OpenAL on a context of its own, made on the device given to
 * attachDevice. Opening a player takes one source and a set of buffers, then starts a worker
 * thread that about every 10 ms recycles played buffers and queues newly decoded slices. A
 * player's playback state is guarded by its _mutex; the device, context and player list by
 * s_musicRegistryMutex, which is taken first where both are held. The outer methods make the music
 * context current on their thread before the helpers call OpenAL. The end of the music is reported
 * on the main thread through the scheduler.
 */
#include "stage/audio/linux/MusicPlayer.h"
#include "stage/audio/linux/SoundLibraries.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/Scheduler.h"
#include "stage/scene/Director.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace sound {

namespace {

// The device the effect engine opened, the music's own context on it, and the players.
std::mutex s_musicRegistryMutex;
ALCdevice* s_musicDevice = nullptr;
ALCcontext* s_musicContext = nullptr;
// Plain pointers: a player must leave the list before it is torn down.
std::vector<MusicPlayer*> s_musicPlayers;

// Makes the music context current on this thread only, for one scope.
class MusicContextScope {
public:
    // A null context leaves the thread as it was, so players whose OpenAL objects are already
    // released can use the scope too.
    explicit MusicContextScope(ALCcontext* context) : _previous(library::alcGetThreadContext()), _set(context != nullptr) {
        if (_set) library::alcSetThreadContext(context);
    }
    ~MusicContextScope() {
        if (_set) library::alcSetThreadContext(_previous);
    }
    MusicContextScope(const MusicContextScope&) = delete;
    MusicContextScope& operator=(const MusicContextScope&) = delete;

private:
    ALCcontext* _previous;
    bool _set;
};

}  // namespace

void MusicPlayer::attachDevice(ALCdevice* device, const ALCint* attributes) {
    std::lock_guard<std::mutex> lock(s_musicRegistryMutex);
    if (!device) return;
    // The first device keeps the music; a later one is refused until detachDevice frees the place.
    if (s_musicDevice) {
        stage::log("audio: music already plays on another device");
        return;
    }
    ALCcontext* context = library::alcCreateContext(device, attributes);
    if (!context) {
        stage::log("audio: no OpenAL context for music");
        return;
    }
    s_musicDevice = device;
    s_musicContext = context;
}

void MusicPlayer::detachDevice(ALCdevice* device) {
    std::lock_guard<std::mutex> lock(s_musicRegistryMutex);
    if (!device || device != s_musicDevice) return;
    // Sources and buffers belong to the context, so they go before it is destroyed. The players
    // live on without a source, and play() then answers false.
    for (MusicPlayer* player : s_musicPlayers) {
        std::lock_guard<std::mutex> playerLock(player->_mutex);
        MusicContextScope scope(player->_context);
        player->releaseOpenAL();
    }
    library::alcDestroyContext(s_musicContext);
    s_musicContext = nullptr;
    s_musicDevice = nullptr;
}

// Refills on the caller's thread without waiting for the workers; each player's _mutex keeps the
// two apart.
void MusicPlayer::serviceAll() {
    std::lock_guard<std::mutex> lock(s_musicRegistryMutex);
    for (MusicPlayer* player : s_musicPlayers) {
        std::lock_guard<std::mutex> playerLock(player->_mutex);
        MusicContextScope scope(player->_context);
        player->refillLocked();
    }
}

MusicPlayer* MusicPlayer::create(const std::string& path) {
    auto* player = new MusicPlayer();
    if (!player->open(path)) {
        // The destructor copes with a player that failed part-way: no worker to join and a null
        // _context.
        player->release();
        return nullptr;
    }
    player->autorelease();
    return player;
}

bool MusicPlayer::open(const std::string& path) {
    SF_INFO info;
    // libsndfile expects the format field to be 0 when a file is opened for reading.
    memset(&info, 0, sizeof info);
    _file = library::sf_open(path.c_str(), SFM_READ, &info);
    if (!_file) {
        stage::log("audio: cannot open music \"%s\": %s", path.c_str(), library::sf_strerror(nullptr));
        return false;
    }
    // refillLocked only knows the mono and stereo formats.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.samplerate > 1000000 ||
        info.frames < 0) {
        stage::log("audio: music \"%s\" has %d channels at %d Hz: refused", path.c_str(), info.channels,
                   info.samplerate);
        return false;
    }
    _channels = info.channels;
    _rate = info.samplerate;
    _frames = info.frames;
    // Floating-point samples past full scale clip instead of wrapping round.
    library::sf_command(_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    _slice.assign(size_t(kStreamBufferFrames) * size_t(_channels), 0);
    // A trial read refuses files that open but can't be decoded; the seek below undoes it.
    if (library::sf_readf_short(_file, _slice.data(), kStreamBufferFrames) <= 0) {
        stage::log("audio: music \"%s\" gives no samples", path.c_str());
        return false;
    }
    library::sf_seek(_file, 0, SEEK_SET);

    // Held to the end of the method, so detachDevice can't destroy the context between the check
    // and the registration.
    std::lock_guard<std::mutex> lock(s_musicRegistryMutex);
    if (!s_musicContext) {
        stage::log("audio: no audio device to play \"%s\"", path.c_str());
        return false;
    }
    MusicContextScope scope(s_musicContext);
    // Clears an older error, which the next check would otherwise blame on alGenSources.
    library::alGetError();
    library::alGenSources(1, &_source);
    if (library::alGetError() != AL_NO_ERROR) {
        _source = 0;
        stage::log("audio: no OpenAL source for music");
        return false;
    }
    _freeBuffers.assign(kStreamBufferCount, 0);
    library::alGenBuffers(kStreamBufferCount, _freeBuffers.data());
    if (library::alGetError() != AL_NO_ERROR) {
        library::alDeleteSources(1, &_source);
        _source = 0;
        _freeBuffers.clear();
        stage::log("audio: no OpenAL buffers for music");
        return false;
    }
    // Set only once source and buffers both exist, since releaseOpenAL takes a null _context to
    // mean there is nothing to free.
    _context = s_musicContext;
    // Relative to the listener at distance 0, so moving the listener doesn't pan or fade the
    // music.
    library::alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
    library::alSource3f(_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    library::alSourcef(_source, AL_GAIN, _volume);
    s_musicPlayers.push_back(this);
    _scheduler = stage::Director::getInstance()->getScheduler();
    // Started last, because the worker uses the fields set above at once.
    _worker = std::thread([this] { workerLoop(); });
    return true;
}

MusicPlayer::~MusicPlayer() {
    {
        std::lock_guard<std::mutex> lock(s_musicRegistryMutex);
        // From here on detachDevice and serviceAll can't reach this player.
        s_musicPlayers.erase(std::remove(s_musicPlayers.begin(), s_musicPlayers.end(), this), s_musicPlayers.end());
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _quit = true;
    }
    _wake.notify_all();
    // Joined without holding _mutex, which the worker needs to wake up and see _quit.
    if (_worker.joinable()) _worker.join();
    *_alive = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        MusicContextScope scope(_context);
        releaseOpenAL();
    }
    if (_file) library::sf_close(_file);
}

void MusicPlayer::workerLoop() {
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_quit) {
        {
            // The scope closes before the wait, so the context isn't left current on a sleeping
            // thread.
            MusicContextScope scope(_context);
            refillLocked();
        }
        // Waiting releases _mutex and lets the other methods in; an early wake-up only means an
        // extra refill.
        _wake.wait_for(lock, std::chrono::milliseconds(10));
    }
}

// Needs _mutex held and the context current. A second call does nothing, so the destructor may
// follow detachDevice.
void MusicPlayer::releaseOpenAL() {
    if (!_context) return;
    if (_source) {
        library::alSourceStop(_source);
        // OpenAL refuses to delete a buffer that a source still uses, so the queue is detached
        // first.
        library::alSourcei(_source, AL_BUFFER, 0);
        library::alDeleteSources(1, &_source);
    }
    for (const QueuedSlice& slice : _queued) _freeBuffers.push_back(slice.buffer);
    if (!_freeBuffers.empty()) library::alDeleteBuffers(ALsizei(_freeBuffers.size()), _freeBuffers.data());
    library::alGetError();
    _queued.clear();
    _freeBuffers.clear();
    _source = 0;
    _context = nullptr;
    _playing = false;
    _paused = false;
}

// Reads on from the file's current position. At the end it rewinds and tries once more, so a
// result of 0 means the music is over and _endReached is set.
int MusicPlayer::decodeSlice(int16_t* out, int frames) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const sf_count_t got = library::sf_readf_short(_file, out, frames);
        if (got > 0) {
            _decodeFrame += got;
            return int(got);
        }
        // The end (or a decoding error): go round again while loops are left.
        if (_loopsLeft == 0 || _decodeFrame == 0) break;
        // A negative count isn't used up and loops for ever: 2 plays the music three times, 0
        // once. Reading nothing at frame 0 ends it above, or an undecodable file would rewind
        // without end.
        if (_loopsLeft > 0) --_loopsLeft;
        library::sf_seek(_file, 0, SEEK_SET);
        _decodeFrame = 0;
    }
    _endReached = true;
    return 0;
}

// Detaching with buffer 0 also frees slices not yet played, which unqueueing would refuse. The
// position is lost with the queue, so callers that want it must read it first.
void MusicPlayer::dropQueueLocked() {
    if (!_source) return;
    library::alSourceStop(_source);
    library::alSourcei(_source, AL_BUFFER, 0);
    library::alGetError();
    for (const QueuedSlice& slice : _queued) _freeBuffers.push_back(slice.buffer);
    _queued.clear();
}

// Begins at _positionFrame with the full number of loops, and refills at once rather than waiting
// for the worker.
void MusicPlayer::startLocked() {
    dropQueueLocked();
    library::sf_seek(_file, _positionFrame, SEEK_SET);
    _decodeFrame = _positionFrame;
    _endReached = false;
    _loopsLeft = _numberOfLoops;
    _playing = true;
    _paused = false;
    refillLocked();
}

// Needs _mutex held and the context current. Takes back played buffers, fills the free ones, then
// makes sure the source runs.
void MusicPlayer::refillLocked() {
    if (!_source || !_playing) return;
    ALint processed = 0;
    library::alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !_queued.empty()) {
        ALuint buffer = 0;
        library::alSourceUnqueueBuffers(_source, 1, &buffer);
        // _queued mirrors OpenAL's queue in order, so the buffer just taken back is its first
        // entry.
        _queued.erase(_queued.begin());
        _freeBuffers.push_back(buffer);
    }
    const ALenum format = _channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    while (!_freeBuffers.empty() && !_endReached) {
        const int got = decodeSlice(_slice.data(), kStreamBufferFrames);
        if (got <= 0) break;
        // Taken after the read: a slice that starts a new loop starts at frame 0.
        const int64_t start = _decodeFrame - got;
        const ALuint buffer = _freeBuffers.back();
        _freeBuffers.pop_back();
        // The size is in bytes, two per sample: 1000 stereo frames make 4000.
        library::alBufferData(buffer, format, _slice.data(), ALsizei(got * _channels * 2), _rate);
        library::alSourceQueueBuffers(_source, 1, &buffer);
        _queued.push_back({buffer, start, got});
    }
    // _endReached only says that all is decoded; the music has been heard once the queue is empty
    // too.
    if (_queued.empty()) {
        if (!_endReached) return;
        // Played to the end: back to the start, and the news goes to the main thread.
        _playing = false;
        _paused = false;
        _positionFrame = 0;
        _endReached = false;
        library::alSourceStop(_source);
        library::alSourcei(_source, AL_BUFFER, 0);
        library::alGetError();
        if (_scheduler) {
            // The function may run after the player is gone, so it holds a share of the flag and
            // tests that before touching the player. Calling _didFinish right here would deadlock
            // if it used the player, as _mutex is held.
            std::shared_ptr<bool> alive = _alive;
            _scheduler->performFunctionInMainThread([this, alive] {
                if (*alive && _didFinish) _didFinish(true);
            });
        }
        return;
    }
    ALint state = 0;
    library::alGetSourcei(_source, AL_SOURCE_STATE, &state);
    // The first start, or a queue that ran dry before this refill.
    if (state != AL_PLAYING) library::alSourcePlay(_source);
    library::alGetError();
}

bool MusicPlayer::prepareToPlay() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _source != 0;
}

bool MusicPlayer::play() {
    std::lock_guard<std::mutex> lock(_mutex);
    MusicContextScope scope(_context);
    if (!_source) return false;
    // Resumes the kept queue, so neither the position nor the loops left change. A seek while
    // paused empties the queue and leads to startLocked instead.
    if (_paused && !_queued.empty()) {
        _paused = false;
        _playing = true;
        library::alSourcePlay(_source);
        library::alGetError();
        return true;
    }
    if (!_playing) startLocked();
    return true;
}

void MusicPlayer::pause() {
    std::lock_guard<std::mutex> lock(_mutex);
    MusicContextScope scope(_context);
    if (!_source || !_playing) return;
    _positionFrame = currentFrameLocked();
    library::alSourcePause(_source);
    library::alGetError();
    _playing = false;
    _paused = true;
}

void MusicPlayer::stop() {
    std::lock_guard<std::mutex> lock(_mutex);
    MusicContextScope scope(_context);
    if (!_source) return;
    // Must come before dropQueueLocked, which empties the queue the position is worked out from.
    if (_playing || _paused) _positionFrame = currentFrameLocked();
    dropQueueLocked();
    _playing = false;
    _paused = false;
}

bool MusicPlayer::isPlaying() const {
    std::lock_guard<std::mutex> lock(_mutex);
    // Answers from the flag, not the source's state, so a queue that briefly runs dry still counts
    // as playing.
    return _playing;
}

// The sample offset counts from the start of the queue, so slice lengths are taken off until it
// falls inside one. With slices of 500 frames from 9500 and 1000 frames from 0 (a new loop),
// offset 700 leaves 200 in the second: frame 200.
int64_t MusicPlayer::currentFrameLocked() const {
    if (!_source || _queued.empty() || !(_playing || _paused)) return _positionFrame;
    ALint offset = 0;
    library::alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    library::alGetError();
    int64_t remaining = offset;
    for (const QueuedSlice& slice : _queued) {
        if (remaining < slice.frames) return slice.startFrame + remaining;
        remaining -= slice.frames;
    }
    return _queued.back().startFrame + _queued.back().frames;
}

double MusicPlayer::currentTime() const {
    std::lock_guard<std::mutex> lock(_mutex);
    MusicContextScope scope(_context);
    return _rate > 0 ? double(currentFrameLocked()) / _rate : 0.0;
}

void MusicPlayer::setCurrentTime(double seconds) {
    std::lock_guard<std::mutex> lock(_mutex);
    MusicContextScope scope(_context);
    // Written as a negation so that NaN becomes 0 as well as negative times.
    if (!(seconds > 0.0)) seconds = 0.0;
    int64_t frame = int64_t(seconds * _rate);
    if (_frames > 0 && frame > _frames) frame = _frames;
    // 2.5 s at 44100 Hz is frame 110250. A playing source restarts there with its loops counted
    // afresh, a paused one drops its old queue, and a stopped one just remembers the frame.
    _positionFrame = frame;
    if (_playing)
        startLocked();
    else if (_paused)
        dropQueueLocked();
}

double MusicPlayer::duration() const { return _rate > 0 ? double(_frames) / _rate : 0.0; }

void MusicPlayer::setNumberOfLoops(int loops) {
    std::lock_guard<std::mutex> lock(_mutex);
    _numberOfLoops = loops;
    // Takes effect during playback too, counting from the current pass.
    _loopsLeft = loops;
}

void MusicPlayer::setVolume(float volume) {
    std::lock_guard<std::mutex> lock(_mutex);
    MusicContextScope scope(_context);
    // Kept even without a source; the gain is written only while there is one.
    _volume = std::min(1.0f, std::max(0.0f, volume));
    if (_source) {
        library::alSourcef(_source, AL_GAIN, _volume);
        library::alGetError();
    }
}

}  // namespace sound
