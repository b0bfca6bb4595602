/*
 * Plays sound effects through a fixed pool of OpenAL sources and a growing table of buffers
 * indexed by sound id. init opens the device and makes both; loadBuffer decodes a file into a
 * table entry, and playSound picks a source from a group, attaches the buffer and starts it.
 * _bufferMutex guards the buffer table, which the loader thread fills while other threads play; it
 * is recursive because the locked methods call each other. Without a device _functioning is not
 * set, and loading and playing are refused instead of failing.
 */
#include "stage/audio/linux/CDSoundEngine.h"

#include "stage/audio/linux/AudioNotifications.h"
#include "stage/audio/linux/CDAudioData.h"
#include "stage/audio/linux/CDSoundSource.h"
#include "stage/audio/linux/CDUtilities.h"
#include "stage/audio/linux/MusicPlayer.h"
#include "stage/audio/linux/SoundLibraries.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Scheduler.h"
#include "stage/scene/Director.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace sound {

namespace {
float s_mixerSampleRate = kCDDefaultMixerRate;
bool s_mixerSampleRateSet = false;
// Zero opens the real device. A positive rate makes init() open a loopback device instead, so
// useLoopbackDevice must be called before it.
int s_loopbackSampleRate = 0;
}  // namespace

bool CDBufferLoadRequest::init(int soundId, const std::string& filePath) {
    _soundId = soundId;
    _filePath = filePath;
    return true;
}

void CDSoundEngine::setMixerSampleRate(float sampleRate) {
    s_mixerSampleRate = sampleRate;
    s_mixerSampleRateSet = true;
}

void CDSoundEngine::useLoopbackDevice(int sampleRate) { s_loopbackSampleRate = sampleRate > 0 ? sampleRate : 0; }

// A missing device or context still answers true: the engine exists, but stays silent.
bool CDSoundEngine::init() {
    _buffers.assign(kCDBufferTableStart, BufferInfo());
    _asynchLoadProgress.store(0.0f);
    if (!s_mixerSampleRateSet) setMixerSampleRate(kCDDefaultMixerRate);

    // Pairs of key and value, ended by 0. Stereo 16-bit output is what renderLoopback counts on
    // when it steps two int16 values per frame.
    const ALCint loopbackAttributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                         ALC_SHORT_SOFT, ALC_FREQUENCY, s_loopbackSampleRate, 0};
    const ALCint* attributes = nullptr;
    if (s_loopbackSampleRate > 0) {
        _device = library::alcLoopbackOpenDeviceSOFT(nullptr);
        _loopback = _device != nullptr;
        attributes = loopbackAttributes;
    } else {
        _device = library::alcOpenDevice(nullptr);
    }
    if (!_device) {
        stage::log("audio: no OpenAL device: sound effects are off");
        return true;
    }
    _context = library::alcCreateContext(_device, attributes);
    if (!_context) {
        // A device without a context plays nothing: treated as no device at all.
        stage::log("audio: no OpenAL context on the device: sound effects are off");
        library::alcCloseDevice(_device);
        _device = nullptr;
        _loopback = false;
        return true;
    }
    // The al* calls work on the current context, so this must come before buffers and sources are
    // made.
    library::alcMakeContextCurrent(_context);
    generateBuffers(0, kCDBufferTableStart);
    generateSources();
    library::alGetError();

    SourceGroup all;
    // A status holds the source index shifted left by one, with bit 0 as the lock: source 5 is 10
    // when free and 11 when a CDSoundSource owns it. Group 0 starts with the whole pool.
    for (int i = 0; i < _sourceTotal; ++i) all.statuses.push_back(i << 1);
    _sourceGroups.clear();
    _sourceGroups.push_back(std::move(all));
    _functioning = true;
    library::alGetListenerf(AL_GAIN, &_preMuteGain);
    _mute = false;
    _enabled = true;
    if (_sourceTotal > 0) {
        ALfloat readBack = 0.0f;
        // Writing 0 first proves that a 0.7 read back comes from the second write and not from an
        // earlier value.
        library::alSourcef(_sources[0].sourceId, AL_GAIN, 0.0f);
        library::alSourcef(_sources[0].sourceId, AL_GAIN, 0.7f);
        library::alGetSourcef(_sources[0].sourceId, AL_GAIN, &readBack);
        _getGainWorks = readBack == 0.7f;
    }
    library::alGetError();
    MusicPlayer::attachDevice(_device, attributes);
    return true;
}

// Makes buffer names for the entries first to last - 1 and carries on after a failure, so one bad
// entry does not cost the others. The states are 0 for empty, 1 for filled and 2 for failed;
// validBufferIdLocked accepts only 1.
bool CDSoundEngine::generateBuffers(int first, int last) {
    bool allMade = true;
    for (int i = first; i < last; ++i) {
        library::alGetError();
        library::alGenBuffers(1, &_buffers[size_t(i)].bufferId);
        const bool failed = library::alGetError() != AL_NO_ERROR;
        _buffers[size_t(i)].state = failed ? 2 : 0;
        allMade = allMade && !failed;
    }
    return allMade;
}

// Stops at the first source OpenAL refuses, as the device may offer fewer than kCDMaxSources. The
// usable ones are therefore the indexes 0 to _sourceTotal - 1, which the loops over the pool rely
// on.
void CDSoundEngine::generateSources() {
    _sourceTotal = 0;
    for (int i = 0; i < kCDMaxSources; ++i) {
        library::alGetError();
        library::alGenSources(1, &_sources[i].sourceId);
        if (library::alGetError() != AL_NO_ERROR) break;
        library::alSourcei(_sources[i].sourceId, AL_BUFFER, 0);
        // A source that cannot take the empty buffer is deleted and not counted.
        if (library::alGetError() != AL_NO_ERROR) {
            library::alDeleteSources(1, &_sources[i].sourceId);
            break;
        }
        _sources[i].usable = true;
        ++_sourceTotal;
    }
}

// The caller holds _loaderMutex, so two threads cannot join the same loader.
void CDSoundEngine::joinLoader() {
    if (_loader.joinable()) _loader.join();
}

CDSoundEngine::~CDSoundEngine() {
    {
        std::lock_guard<std::mutex> lock(_loaderMutex);
        // The loader thread uses this object, so it must end before anything is torn down.
        joinLoader();
    }
    if (!_device) return;
    stopAllSounds();
    _sourceGroups.clear();
    for (int i = 0; i < kCDMaxSources; ++i) {
        if (!_sources[i].usable) continue;
        // Sources give up their buffers first, because OpenAL refuses to delete a buffer that is
        // still attached to one.
        library::alSourcei(_sources[i].sourceId, AL_BUFFER, 0);
        library::alDeleteSources(1, &_sources[i].sourceId);
        _lastErrorCode = library::alGetError();
    }
    for (BufferInfo& buffer : _buffers)
        if (buffer.bufferId) library::alDeleteBuffers(1, &buffer.bufferId);
    _buffers.clear();
    // The music player lets go of the device while it is still open; the context is then made
    // non-current before it is destroyed.
    MusicPlayer::detachDevice(_device);
    if (library::alcGetCurrentContext() == _context) library::alcMakeContextCurrent(nullptr);
    library::alcDestroyContext(_context);
    library::alcCloseDevice(_device);
}

int CDSoundEngine::bufferTotal() const {
    std::lock_guard<std::recursive_mutex> lock(_bufferMutex);
    return int(_buffers.size());
}

// Searches a group round robin from the slot after the last one taken, skipping locked sources.
// With 4 sources and startIndex 2 the order is 2, 3, 0, 1; taking slot 3 sets startIndex to 4,
// which wraps to 0 below. A playing source is taken over unless the group is non-interruptible.
// Returns -1 for a bad group, an empty one or one with nothing to take.
int CDSoundEngine::findSourceIndex(int sourceGroupId) {
    if (sourceGroupId < 0 || sourceGroupId >= int(_sourceGroups.size())) return -1;
    SourceGroup& group = _sourceGroups[size_t(sourceGroupId)];
    const int count = int(group.statuses.size());
    if (count == 0) return -1;
    int found = -1;
    group.currentIndex = group.startIndex;
    do {
        const int status = group.statuses[size_t(group.currentIndex)];
        if ((status & 1) == 0) {
            const int index = status >> 1;
            bool take = true;
            if (group.nonInterruptible) {
                ALint state = 0;
                library::alGetSourcei(_sources[index].sourceId, AL_SOURCE_STATE, &state);
                take = state != AL_PLAYING;
            }
            if (take) {
                found = index;
                group.startIndex = group.currentIndex + 1;
                break;
            }
        }
        group.currentIndex = (group.currentIndex + 1) % count;
    } while (group.currentIndex != group.startIndex);
    if (group.startIndex >= count) group.startIndex = 0;
    return found;
}

// The caller holds _bufferMutex.
bool CDSoundEngine::validBufferIdLocked(int soundId) const {
    return soundId >= 0 && soundId < int(_buffers.size()) && _buffers[size_t(soundId)].state == 1;
}

// Returns the OpenAL source id, which stopSound, pauseSound and resumeSound take, or one of the
// two kCD answers. The lock is held throughout, so the buffer cannot be unloaded between the check
// and the start.
ALuint CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop) {
    std::lock_guard<std::recursive_mutex> lock(_bufferMutex);
    if (!_enabled || !_functioning || !validBufferIdLocked(soundId)) return kCDSoundNotPlayed;
    if (sourceGroupId < 0 || sourceGroupId >= int(_sourceGroups.size()) ||
        _sourceGroups[size_t(sourceGroupId)].blocked)
        return kCDSoundNotPlayed;
    const int index = findSourceIndex(sourceGroupId);
    if (index < 0) return kCDNoSourceAvailable;

    const ALuint source = _sources[index].sourceId;
    const ALuint buffer = _buffers[size_t(soundId)].bufferId;
    library::alGetError();
    ALint state = 0;
    library::alGetSourcei(source, AL_SOURCE_STATE, &state);
    // OpenAL does not accept a new buffer on a playing source.
    if (state == AL_PLAYING) library::alSourceStop(source);
    library::alSourcei(source, AL_BUFFER, ALint(buffer));
    library::alSourcef(source, AL_PITCH, pitch);
    library::alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    library::alSourcef(source, AL_GAIN, gain);
    // Pan is the source's x coordinate. OpenAL places mono buffers in space but not stereo ones,
    // so pan has no effect on stereo sounds.
    library::alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
    // Clears the error flag, so that the check below sees the result of alSourcePlay alone.
    library::alGetError();
    library::alSourcePlay(source);
    const ALenum playError = library::alGetError();
    _lastErrorCode = playError;
    if (playError == AL_NO_ERROR) {
        // unloadBuffer finds the sources it has to stop through this record.
        _sources[index].attachedBufferId = buffer;
        return source;
    }
    if (!library::alcGetCurrentContext()) AudioNotifications::post(kCDN_BadAlContext);
    return kCDNoSourceAvailable;
}

void CDSoundEngine::stopSound(ALuint sourceId) {
    if (!_functioning) return;
    library::alSourceStop(sourceId);
    library::alGetError();
}

void CDSoundEngine::pauseSound(ALuint sourceId) {
    if (!_functioning) return;
    library::alSourcePause(sourceId);
    library::alGetError();
}

void CDSoundEngine::resumeSound(ALuint sourceId) {
    if (!_functioning) return;
    ALint state = 0;
    library::alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Calling alSourcePlay on a playing source would restart it from the beginning, so other
    // states are left alone.
    if (state == AL_PAUSED) library::alSourcePlay(sourceId);
    library::alGetError();
}

void CDSoundEngine::stopAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) library::alSourceStop(_sources[i].sourceId);
    library::alGetError();
}

void CDSoundEngine::pauseAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) pauseSound(_sources[i].sourceId);
}

void CDSoundEngine::resumeAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) resumeSound(_sources[i].sourceId);
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!_functioning || sourceGroupId < 0 || sourceGroupId >= int(_sourceGroups.size())) return;
    // The shift drops the lock bit, so sources owned by a CDSoundSource are stopped too.
    for (int status : _sourceGroups[size_t(sourceGroupId)].statuses) library::alSourceStop(_sources[status >> 1].sourceId);
    library::alGetError();
}

// Cuts the pool into consecutive groups: sizes 8 and 16 give sources 0 to 7 and 8 to 23, and the
// rest belong to no group. All checks come before the first change, so a refused call leaves the
// old groups playing. A total of 0 removes the groups, after which playSound has none to play in.
void CDSoundEngine::defineSourceGroups(const int* sizes, int total) {
    if (total < 0 || (total > 0 && !sizes)) {
        stage::log("audio: source groups refused: no sizes");
        return;
    }
    // Summed in 64 bits, so that large sizes cannot overflow and pass the check.
    int64_t sum = 0;
    for (int i = 0; i < total; ++i) {
        if (sizes[i] < 0) {
            stage::log("audio: source groups refused: group %d has the size %d", i, sizes[i]);
            return;
        }
        sum += sizes[i];
    }
    if (sum > _sourceTotal) {
        stage::log("audio: source groups refused: %lld sources asked for, %d made", static_cast<long long>(sum),
                   _sourceTotal);
        return;
    }
    if (!_sourceGroups.empty()) {
        stopAllSounds();
        _sourceGroups.clear();
    }
    int base = 0;
    for (int i = 0; i < total; ++i) {
        SourceGroup group;
        for (int j = 0; j < sizes[i]; ++j) group.statuses.push_back((base + j) << 1);
        base += sizes[i];
        _sourceGroups.push_back(std::move(group));
    }
}

void CDSoundEngine::defineSourceGroups(const stage::ValueVector& sizes) {
    std::vector<int> plain;
    for (const stage::Value& value : sizes) {
        switch (value.getType()) {
        case stage::Value::Type::BYTE:
        case stage::Value::Type::INTEGER:
        case stage::Value::Type::FLOAT:
        case stage::Value::Type::DOUBLE:
            plain.push_back(value.asInt());
            break;
        default:
            // An entry that is not a number becomes an empty group instead of being dropped, which
            // keeps the group ids after it in place.
            plain.push_back(0);
        }
    }
    defineSourceGroups(plain.data(), int(plain.size()));
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    if (sourceGroupId >= 0 && sourceGroupId < int(_sourceGroups.size()))
        _sourceGroups[size_t(sourceGroupId)].nonInterruptible = isNonInterruptible;
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (sourceGroupId < 0 || sourceGroupId >= int(_sourceGroups.size())) return;
    _sourceGroups[size_t(sourceGroupId)].blocked = enabled;
    if (enabled) stopSourceGroup(sourceGroupId);
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    if (sourceGroupId < 0 || sourceGroupId >= int(_sourceGroups.size())) return false;
    return _sourceGroups[size_t(sourceGroupId)].blocked;
}

bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei rate = 0;
    // Decoding runs before loadBufferFromData takes _bufferMutex, so sounds can still be played
    // meanwhile. alBufferData copies the samples, so they are freed here whether or not the load
    // worked.
    void* data = CDGetOpenALAudioData(path.c_str(), &size, &format, &rate);
    const bool loaded = loadBufferFromData(soundId, data, format, size, rate);
    free(data);
    return loaded;
}

// Grows the table in whole steps of kCDBufferTableStep until soundId fits. With 64 entries, id 64
// misses 1 and gives 80 entries, while id 80 misses 17 and gives 96. The caller holds
// _bufferMutex, and references into _buffers are invalid afterwards.
bool CDSoundEngine::growBufferTable(int soundId) {
    const int oldTotal = int(_buffers.size());
    const int missing = soundId + 1 - oldTotal;
    const int newTotal = oldTotal + (missing + kCDBufferTableStep - 1) / kCDBufferTableStep * kCDBufferTableStep;
    try {
        _buffers.resize(size_t(newTotal));
    } catch (const std::bad_alloc&) {
        stage::log("audio: no memory for %d buffers", newTotal);
        return false;
    }
    if (!generateBuffers(oldTotal, newTotal)) {
        stage::log("audio: OpenAL could not make buffers %d to %d", oldTotal, newTotal - 1);
        return false;
    }
    return true;
}

bool CDSoundEngine::loadBufferFromData(int soundId, void* soundData, ALenum format, ALsizei size, ALsizei freq) {
    std::lock_guard<std::recursive_mutex> lock(_bufferMutex);
    if (!_functioning || soundId < 0) return false;
    // Growing comes before the reference below is taken, as a resize may move the entries.
    if (soundId >= int(_buffers.size()) && !growBufferTable(soundId)) return false;
    BufferInfo& entry = _buffers[size_t(soundId)];
    if (!soundData || size <= 0 || freq <= 0) {
        entry.state = 2;
        return false;
    }
    // An entry that was filled or failed before gets a fresh buffer name first. This also stops
    // and detaches the sources using the old one, since OpenAL does not refill an attached buffer.
    if (entry.state != 0 && !unloadBuffer(soundId)) return false;
    library::alGetError();
    library::alBufferData(_buffers[size_t(soundId)].bufferId, format, soundData, size, freq);
    const ALenum fillError = library::alGetError();
    _lastErrorCode = fillError;
    BufferInfo& filled = _buffers[size_t(soundId)];
    if (fillError != AL_NO_ERROR) {
        filled.state = 2;
        return false;
    }
    filled.format = format;
    filled.size = size;
    filled.frequency = freq;
    filled.state = 1;
    return true;
}

// Waits for an earlier batch to finish before starting the next, so the calling thread may block
// here.
void CDSoundEngine::loadBuffersAsynchronously(const stage::Vector<CDBufferLoadRequest*>& loadRequests) {
    std::lock_guard<std::mutex> lock(_loaderMutex);
    joinLoader();
    _asynchLoadProgress.store(0.0f);
    std::vector<std::pair<int, std::string>> jobs;
    // Copied into plain pairs, so the thread does not touch the request objects, which the caller
    // may release at once.
    for (CDBufferLoadRequest* request : loadRequests)
        if (request) jobs.emplace_back(request->soundId(), request->filePath());
    stage::Scheduler* scheduler = stage::Director::getInstance()->getScheduler();
    _loader = std::thread([this, jobs, scheduler] {
        _asynchLoadProgress.store(0.0f);
        // Four jobs advance the progress by 0.25 each, whether or not a file loads.
        const float step = jobs.empty() ? 0.0f : 1.0f / float(jobs.size());
        for (const auto& job : jobs) {
            loadBuffer(job.first, job.second);
            _asynchLoadProgress.store(_asynchLoadProgress.load() + step);
        }
        // Covers an empty list and the rounding of the summed steps, so that the end reads exactly
        // 1.
        _asynchLoadProgress.store(1.0f);
        AudioNotifications::postOnMainThread(scheduler, kCDN_AsynchLoadComplete);
    });
}

// Empties an entry by deleting its buffer and making a new name in its place, so the id can be
// loaded again. Sources using the buffer are stopped and detached first. If either the delete or
// the new name fails, the entry is marked 2 and the answer is false.
bool CDSoundEngine::unloadBuffer(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_bufferMutex);
    if (soundId < 0 || soundId >= int(_buffers.size())) return false;
    BufferInfo& entry = _buffers[size_t(soundId)];
    for (int i = 0; i < _sourceTotal; ++i) {
        if (_sources[i].attachedBufferId != entry.bufferId) continue;
        library::alSourceStop(_sources[i].sourceId);
        library::alGetError();
        library::alSourcei(_sources[i].sourceId, AL_BUFFER, 0);
        if (library::alGetError() == AL_NO_ERROR) _sources[i].attachedBufferId = 0;
    }
    library::alDeleteBuffers(1, &entry.bufferId);
    const ALenum deleteError = library::alGetError();
    _lastErrorCode = deleteError;
    if (deleteError != AL_NO_ERROR) {
        entry.state = 2;
        return false;
    }
    library::alGenBuffers(1, &entry.bufferId);
    const ALenum genError = library::alGetError();
    _lastErrorCode = genError;
    if (genError != AL_NO_ERROR) {
        entry.state = 2;
        return false;
    }
    entry.state = 0;
    return true;
}

bool CDSoundEngine::validateBufferId(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_bufferMutex);
    return validBufferIdLocked(soundId);
}

float CDSoundEngine::bufferDurationInSeconds(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_bufferMutex);
    if (!validBufferIdLocked(soundId)) return -1.0f;
    const BufferInfo& entry = _buffers[size_t(soundId)];
    // The factor is one over the bytes per frame: 176400 bytes of 16-bit stereo at 44100 Hz are 4
    // * 0.25 = 1 second. Another format gives 0, and an entry that is not loaded -1.
    float factor = 0.0f;
    switch (entry.format) {
    case AL_FORMAT_MONO8: factor = 1.0f; break;
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO8: factor = 0.5f; break;
    case AL_FORMAT_STEREO16: factor = 0.25f; break;
    default: break;
    }
    return float(entry.size) / float(entry.frequency) * factor;
}

ALsizei CDSoundEngine::bufferSizeInBytes(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_bufferMutex);
    return validBufferIdLocked(soundId) ? _buffers[size_t(soundId)].size : -1;
}

ALsizei CDSoundEngine::bufferFrequencyInHertz(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_bufferMutex);
    return validBufferIdLocked(soundId) ? _buffers[size_t(soundId)].frequency : -1;
}

float CDSoundEngine::masterGain() const {
    // While muted the listener's gain is 0, so the saved gain is answered instead.
    if (_mute || !_functioning) return _preMuteGain;
    ALfloat gain = 0.0f;
    library::alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void CDSoundEngine::setMasterGain(float gain) {
    if (_mute || !_functioning) {
        _preMuteGain = gain;
        return;
    }
    library::alListenerf(AL_GAIN, gain);
}

// The order matters both ways. The gain is read before _mute is set, because masterGain() would
// otherwise return the old saved value; _mute is cleared before setMasterGain, which would
// otherwise just store the gain and leave the listener at 0.
void CDSoundEngine::setMute(bool mute) {
    if (mute == _mute) return;
    if (mute) {
        _preMuteGain = masterGain();
        _mute = true;
        if (_functioning) library::alListenerf(AL_GAIN, 0.0f);
    } else {
        _mute = false;
        setMasterGain(_preMuteGain);
    }
}

void CDSoundEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    // Enabling again does not restart what was stopped here.
    if (!enabled && _functioning) stopAllSounds();
}

// Takes a source out of the pool for one caller and returns it autoreleased, so the caller must
// retain it to keep it. Returns null when the engine is off, no source is free or the buffer
// cannot be attached.
CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!_functioning) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(_bufferMutex);
    const int index = findSourceIndex(sourceGroupId);
    if (index < 0) return nullptr;
    auto* source = new CDSoundSource();
    source->init(_sources[index].sourceId, index, this);
    bool locked = false;
    for (SourceGroup& group : _sourceGroups) {
        for (int& status : group.statuses) {
            if ((status >> 1) == index) {
                // With the lock bit set, findSourceIndex passes over this source until
                // _soundSourcePreRelease clears the bit.
                status |= 1;
                locked = true;
                break;
            }
        }
        if (locked) break;
    }
    if (!_soundSourceAttachToBuffer(source, soundId)) {
        source->release();
        return nullptr;
    }
    source->setPitch(1.0f);
    source->setPan(0.0f);
    source->setGain(1.0f);
    source->setLooping(false);
    source->autorelease();
    return source;
}

bool CDSoundEngine::_soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_bufferMutex);
    if (!soundSource || soundId < 0 || soundId >= int(_buffers.size())) return false;
    const ALuint source = soundSource->sourceId();
    ALint state = 0;
    library::alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) library::alSourceStop(source);
    library::alGetError();
    const ALuint buffer = _buffers[size_t(soundId)].bufferId;
    library::alSourcei(source, AL_BUFFER, ALint(buffer));
    soundSource->_lastError = library::alGetError();
    if (soundSource->_lastError != AL_NO_ERROR) return false;
    // Recorded as in playSound, so that unloadBuffer also detaches sources held by a
    // CDSoundSource; the range check keeps a foreign index out of the array.
    if (soundSource->sourceIndex() >= 0 && soundSource->sourceIndex() < kCDMaxSources)
        _sources[soundSource->sourceIndex()].attachedBufferId = buffer;
    soundSource->_soundId = soundId;
    return true;
}

// Clears the lock bit, turning 11 back into 10 for source 5, so playSound can use the source
// again.
void CDSoundEngine::_soundSourcePreRelease(CDSoundSource* soundSource) {
    if (!soundSource) return;
    for (SourceGroup& group : _sourceGroups)
        for (int& status : group.statuses)
            if ((status >> 1) == soundSource->sourceIndex()) status &= ~1;
}

// Renders interleaved stereo into out, which must hold frames * 2 values, and returns the frames
// written: 0 without a loopback device or with nothing to fill.
int CDSoundEngine::renderLoopback(int16_t* out, int frames) {
    if (!_loopback || !_device || !out || frames <= 0) return 0;
    int done = 0;
    while (done < frames) {
        // Music refills before each slice, so a long render never outruns its queue.
        const int slice = std::min(frames - done, MusicPlayer::kStreamBufferFrames);
        MusicPlayer::serviceAll();
        library::alcRenderSamplesSOFT(_device, out + size_t(done) * 2, slice);
        done += slice;
    }
    return done;
}

}  // namespace sound
