/*
 * Creates the shared audio manager, directly or on a worker thread, and steers its effect engine
 * and two long-sound channels. A mutex covers creation and teardown, while the playing calls take
 * no lock. The mode decides both the session category and whether background music may start;
 * playing and resuming check that along with mute. Resigning and interruption are separate pairs
 * of calls, each with its own flag, so the second half of a pair does nothing unless the first
 * half came before it.
 */
#include "stage/audio/linux/CDAudioManager.h"

#include "stage/audio/linux/AudioNotifications.h"
#include "stage/audio/linux/CDAudioSession.h"
#include "stage/audio/linux/CDSoundEngine.h"
#include "stage/audio/linux/MusicPlayer.h"
#include "stage/audio/linux/SoundLibraries.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Scheduler.h"
#include "stage/scene/Director.h"

#include <AL/alc.h>

#include <atomic>
#include <unistd.h>

namespace sound {

namespace {
// Recursive because initAsynchronously() calls configure() with the lock held, and because
// observers posted from sharedManager() may call it again on the same thread.
std::recursive_mutex s_managerMutex;
CDAudioManager* s_sharedManager = nullptr;
// Atomic so that sharedManagerState() can answer without waiting for a creation in progress.
std::atomic<int> s_managerState{CDAudioManager::kLSUninitialised};
int s_configuredMode = CDAudioManager::kAMM_FxPlusMusicIfNoOtherAudio;
bool s_modeConfigured = false;
std::thread s_asynchInitialiser;

// The caller holds s_managerMutex. The pointer is published only after init() has run, so other
// threads that take the lock see no half-built manager.
CDAudioManager* createSharedManagerLocked() {
    if (!s_sharedManager) {
        const int mode = s_modeConfigured ? s_configuredMode : CDAudioManager::kAMM_FxPlusMusicIfNoOtherAudio;
        auto* manager = new CDAudioManager();
        manager->init(mode);
        s_sharedManager = manager;
        s_managerState.store(CDAudioManager::kLSInitialised);
    }
    return s_sharedManager;
}
}  // namespace

void CDAudioManager::configure(int mode) {
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    s_configuredMode = mode;
    s_modeConfigured = true;
}

CDAudioManager* CDAudioManager::sharedManager() {
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    if (s_sharedManager) return s_sharedManager;
    createSharedManagerLocked();
    // Posted only when this call made the instance. If the worker made it, the worker's own post
    // announces it.
    AudioNotifications::post(kCDN_AudioManagerInitialised);
    return s_sharedManager;
}

int CDAudioManager::sharedManagerState() { return s_managerState.load(); }

void CDAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    // Checked and changed under the lock, so two calls cannot both start a worker. Assigning over
    // a std::thread that is still joinable would terminate the program.
    if (s_managerState.load() != kLSUninitialised) return;
    s_managerState.store(kLSInitialising);
    configure(mode);
    // Fetched here, on the calling thread, so the worker does not touch the Director.
    stage::Scheduler* scheduler = stage::Director::getInstance()->getScheduler();
    s_asynchInitialiser = std::thread([scheduler] {
        {
            // If sharedManager() got the lock first, the worker finds the instance ready and only
            // posts. The inner scope releases the lock before that post.
            std::lock_guard<std::recursive_mutex> workerLock(s_managerMutex);
            createSharedManagerLocked();
        }
        AudioNotifications::postOnMainThread(scheduler, kCDN_AudioManagerInitialised);
    });
}

void CDAudioManager::end() {
    std::thread initialiser;
    {
        std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
        // The thread is moved out under the lock but joined without it: the worker needs the same
        // mutex, so joining while holding it could deadlock.
        initialiser.swap(s_asynchInitialiser);
    }
    if (initialiser.joinable()) initialiser.join();
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    if (s_sharedManager) s_sharedManager->release();
    s_sharedManager = nullptr;
}

bool CDAudioManager::init(int mode) {
    // Refuses before anything is set up, which leaves _soundEngine null; the destructor relies on
    // that.
    if (s_sharedManager && s_sharedManager != this) {
        stage::log("Attempted to allocate a second instance of a singleton.");
        return false;
    }
    _mode = mode;
    _backgroundMusicCompletionSelector = nullptr;
    _isObservingAppEvents = false;
    _mute = false;
    _resigned = false;
    _interrupted = false;
    _audioSessionActive = false;
    _enabled = true;
    setMode(mode);
    _soundEngine = new CDSoundEngine();
    _soundEngine->init();
    for (int channel = 0; channel < 2; ++channel) {
        auto* source = new CDLongAudioSource();
        source->init();
        source->setBackgroundMusic(channel == 0);
        _audioSourceChannels.push_back(source);
    }
    _backgroundMusic = _audioSourceChannels[0];
    // Channel 0 alone reports to the manager, so the completion callback is about the background
    // music and not about channel 1.
    _backgroundMusic->setDelegate(this);
    // The handler looks up the shared pointer when it runs instead of capturing this, so a post
    // made while there is no shared manager does nothing.
    AudioNotifications::addObserver(kCDN_BadAlContext, [] {
        if (CDAudioManager* manager = s_sharedManager) manager->badAlContextHandler();
    });
    return true;
}

CDAudioManager::~CDAudioManager() {
    if (!_soundEngine) return;  // a refused second instance set nothing up
    stopBackgroundMusic();
    // Removed before the channels and the engine go, so a later post cannot reach a manager that
    // is partly taken down.
    AudioNotifications::removeObservers(kCDN_BadAlContext);
    audioSessionSetActive(false);
    // The channels' players live in the engine's device: they go first.
    for (CDLongAudioSource* source : _audioSourceChannels) source->release();
    _audioSourceChannels.clear();
    _backgroundMusic = nullptr;
    if (_soundEngine) _soundEngine->release();
}

void CDAudioManager::setMode(int mode) {
    _mode = mode;
    switch (mode) {
    case kAMM_FxOnly:
        _audioSessionCategory = kCDAudioSessionCategoryAmbient;
        _willPlayBackgroundMusic = false;
        break;
    case kAMM_FxPlusMusic:
        _audioSessionCategory = kCDAudioSessionCategorySoloAmbient;
        _willPlayBackgroundMusic = true;
        break;
    case kAMM_MediaPlayback:
        _audioSessionCategory = kCDAudioSessionCategoryPlayback;
        _willPlayBackgroundMusic = true;
        break;
    case kAMM_PlayAndRecord:
        _audioSessionCategory = kCDAudioSessionCategoryPlayAndRecord;
        _willPlayBackgroundMusic = true;
        break;
    // Takes kAMM_FxPlusMusicIfNoOtherAudio and any unknown value. Other audio is looked for only
    // at this moment, and the outcome stands until setMode() runs again.
    default:
        if (isOtherAudioPlaying()) {
            _audioSessionCategory = kCDAudioSessionCategoryAmbient;
            _willPlayBackgroundMusic = false;
        } else {
            _audioSessionCategory = kCDAudioSessionCategorySoloAmbient;
            _willPlayBackgroundMusic = true;
        }
    }
    audioSessionSetCategory(_audioSessionCategory);
}

bool CDAudioManager::isOtherAudioPlaying() const { return CDAudioSession::isOtherAudioPlaying(); }

bool CDAudioManager::isDeviceMuted() const { return CDAudioSession::isDeviceMuted(); }

bool CDAudioManager::audioSessionSetActive(bool active) {
    // The flag follows the session only when the change succeeded; a refused request leaves it as
    // it was.
    if (!CDAudioSession::setActive(active)) return false;
    _audioSessionActive = active;
    return true;
}

bool CDAudioManager::audioSessionSetCategory(const std::string& category) {
    return CDAudioSession::setCategory(category);
}

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) const {
    if (channel < 0 || channel >= int(_audioSourceChannels.size())) return nullptr;
    return _audioSourceChannels[size_t(channel)];
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source) source->load(filePath);
    return source;
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath) { _backgroundMusic->load(filePath); }

// The file is loaded and its loop count set even when the mode or mute forbids playing; only the
// start is held back.
void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    _backgroundMusic->load(filePath);
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    if (_willPlayBackgroundMusic && !_mute) _backgroundMusic->play();
}

void CDAudioManager::stopBackgroundMusic() {
    if (_backgroundMusic) _backgroundMusic->stop();
}

void CDAudioManager::pauseBackgroundMusic() { _backgroundMusic->pause(); }

void CDAudioManager::rewindBackgroundMusic() { _backgroundMusic->rewind(); }

void CDAudioManager::resumeBackgroundMusic() {
    // Has the same gate as playing, and also needs a paused track, so a stopped one is not started
    // from here.
    if (_willPlayBackgroundMusic && !_mute && _backgroundMusic->paused()) _backgroundMusic->resume();
}

bool CDAudioManager::isBackgroundMusicPlaying() const { return _backgroundMusic->isPlaying(); }

void CDAudioManager::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    _soundEngine->setMute(mute);
    for (CDLongAudioSource* source : _audioSourceChannels) source->setMute(mute);
}

void CDAudioManager::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    _soundEngine->setEnabled(enabled);
    for (CDLongAudioSource* source : _audioSourceChannels) source->setEnabled(enabled);
}

void CDAudioManager::setBackgroundMusicCompletionListener(stage::Ref* listener, void (stage::Ref::*selector)()) {
    // The listener is not retained. Whoever registers it must clear it, by passing nulls, before
    // it is destroyed.
    _backgroundMusicCompletionListener = listener;
    _backgroundMusicCompletionSelector = selector;
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource*) {
    if (_backgroundMusicCompletionSelector && _backgroundMusicCompletionListener)
        (_backgroundMusicCompletionListener->*_backgroundMusicCompletionSelector)();
}

void CDAudioManager::setResignBehavior(int resignBehavior, bool autoHandle) {
    if (autoHandle && !_isObservingAppEvents) _isObservingAppEvents = true;
    _resignBehavior = resignBehavior;
}

// The category drops to ambient under every behaviour. With kAMRBDoNothing the channels are
// otherwise left alone.
void CDAudioManager::applicationWillResignActive() {
    _resigned = true;
    audioSessionSetCategory(kCDAudioSessionCategoryAmbient);
    for (CDLongAudioSource* source : _audioSourceChannels) {
        if (_resignBehavior == kAMRBStop) {
            source->stop();
        } else if (_resignBehavior == kAMRBStopPlay) {
            if (source->isPlaying()) {
                // Notes the position before the stop below. A track at 42.5 seconds is marked with
                // 42.5, and applicationDidBecomeActive() seeks there and plays.
                source->setSystemPaused(true);
                source->setSystemPauseLocation(source->audioSourcePlayer()->currentTime());
            } else {
                // Clears an older mark, so a channel that was silent at this point is not started
                // on return.
                source->setSystemPaused(false);
            }
            source->stop();
        }
    }
}

void CDAudioManager::applicationDidBecomeActive() {
    if (!_resigned) return;
    _resigned = false;
    // Undoes the ambient category set on resigning. In the mode that yields to other audio this
    // chooses afresh, so music may now be disallowed and the channels then stay stopped.
    setMode(_mode);
    if (_resignBehavior != kAMRBStopPlay || !_willPlayBackgroundMusic) return;
    // The channels stopped on resigning start again where they were (a plain resume would
    // do nothing for a stopped channel).
    for (CDLongAudioSource* source : _audioSourceChannels) {
        if (!source->systemPaused()) continue;
        if (MusicPlayer* player = source->audioSourcePlayer()) player->setCurrentTime(source->systemPauseLocation());
        source->play();
        source->setSystemPaused(false);
    }
}

void CDAudioManager::applicationWillTerminate() { stopBackgroundMusic(); }

void CDAudioManager::audioSessionInterrupted() {
    if (_interrupted) return;
    _interrupted = true;
    audioSessionSetActive(false);
    // Detaches the OpenAL context from use but does not destroy it; the engine keeps it for
    // audioSessionResumed() to make current again.
    if (library::alcGetCurrentContext()) {
        library::alcMakeContextCurrent(nullptr);
        library::alGetError();
    }
}

void CDAudioManager::audioSessionResumed() {
    if (!_interrupted) return;
    _interrupted = false;
    bool active = audioSessionSetActive(true);
    // One try above plus up to ten here, half a second apart, so the calling thread can be held
    // for about 5 seconds.
    for (int attempt = 0; !active && attempt < 10; ++attempt) {
        usleep(500000);
        active = audioSessionSetActive(true);
    }
    // Runs whether or not the session became active, and leaves a context that is already current
    // in place.
    if (!library::alcGetCurrentContext() && _soundEngine->openALContext()) {
        library::alcMakeContextCurrent(_soundEngine->openALContext());
        library::alGetError();
    }
}

void CDAudioManager::badAlContextHandler() {
    // A bad-context post during an interruption ends it from here; at other times, or with a
    // context current, it changes nothing.
    if (_interrupted && !library::alcGetCurrentContext()) audioSessionResumed();
}

}  // namespace sound
