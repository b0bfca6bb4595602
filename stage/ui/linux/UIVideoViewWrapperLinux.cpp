// The video view wrapper: see UIVideoViewWrapperLinux.h for what this stand-in covers.
#include "stage/ui/linux/UIVideoViewWrapperLinux.h"

#include "stage/foundation/Scheduler.h"
#include "stage/platform/GLView.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "stage/platform/linux/STEAGLView.h"
#include "stage/scene/Director.h"
#include "stage/ui/VideoPlayer.h"

#include <filesystem>

namespace stage::experimental::ui {

// Holds the widget as a plain pointer without retaining it. There is no player until setURL
// creates one, so the other methods check for null.
UIVideoViewWrapperLinux::UIVideoViewWrapperLinux(VideoPlayer* videoPlayer) : _videoPlayer(videoPlayer) {}

UIVideoViewWrapperLinux::~UIVideoViewWrapperLinux() {
    // Removes the per-frame callback and the observer, both of which capture this wrapper.
    tearDown();
    _videoPlayer = nullptr;
}

// Absolute paths pass through. A relative one such as "clips/a.mp4" gets the resource root in
// front if a regular file exists there, and otherwise comes back unchanged. The error_code
// overload reports a failed file check as false instead of throwing.
std::string UIVideoViewWrapperLinux::fullPathFromRelativePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    const std::string inBundle = FileUtilsLinux::getResourceRoot() + path;
    std::error_code error;
    if (!path.empty() && std::filesystem::is_regular_file(inBundle, error)) return inBundle;
    return path;
}

// Derived from the stored flag, so a ratio chosen before a player exists still applies when setURL
// creates one.
STMoviePlayer::ScalingMode UIVideoViewWrapperLinux::scalingMode() const {
    return _keepRatioEnabled ? STMoviePlayer::ScalingMode::AspectFit : STMoviePlayer::ScalingMode::Fill;
}

// Undoes setURL and does nothing without a player, so repeated calls are harmless.
void UIVideoViewWrapperLinux::tearDown() {
    if (!_moviePlayer) return;
    Director* director = Director::getInstance();
    if (director->getScheduler() != nullptr) director->getScheduler()->unscheduleUpdate(this);
    // Cleared before stop() so that stopping the old player cannot report back to the widget.
    _moviePlayer->setObserver(nullptr);
    _moviePlayer->stop();
    if (_superview != nullptr) {
        // The player must leave the view before it is destroyed or retired; then the reference
        // taken in setURL is given back.
        _superview->removeSubview(_moviePlayer.get());
        _superview->release();
        _superview = nullptr;
    }
    // A player that is telling its observer (an event callback set a new source) is
    // destroyed once it has finished.
    if (_delivering)
        _retired.push_back(std::move(_moviePlayer));
    else
        _moviePlayer.reset();
}

// Runs once per frame from the scheduler and passes the player's notifications on to the observer
// set in setURL.
void UIVideoViewWrapperLinux::deliverNotifications() {
    if (!_moviePlayer || !_videoPlayer) return;
    // The callbacks may release the widget, and with it this wrapper: keep both until done.
    VideoPlayer* widget = _videoPlayer;
    widget->retain();
    // Tells tearDown, if a callback reaches it, to move the player to _retired instead of
    // destroying it while its own method is still running.
    _delivering = true;
    _moviePlayer->deliverNotifications();
    _delivering = false;
    // Only now has the player's call returned, so players replaced during it can be destroyed.
    _retired.clear();
    // Must stay last: it may destroy this wrapper, so no member may be touched afterwards.
    widget->release();
}

// The frame is stored even without a player; setURL and play apply the stored values.
void UIVideoViewWrapperLinux::setFrame(int left, int top, int width, int height) {
    _left = left;
    _top = top;
    _width = width;
    _height = height;
    if (_moviePlayer)
        _moviePlayer->setFrame(Rect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(width),
                                    static_cast<float>(height)));
}

// Each call replaces the player with a new one. Source 1 streams the URL as given; every other
// value is treated as a file path and resolved first.
void UIVideoViewWrapperLinux::setURL(int source, const std::string& url) {
    tearDown();
    if (source == 1) {
        _moviePlayer = STMoviePlayer::create(url, STMoviePlayer::SourceType::Streaming);
    } else {
        _moviePlayer = STMoviePlayer::create(STMoviePlayer::fileURLWithPath(fullPathFromRelativePath(url)),
                                             STMoviePlayer::SourceType::File);
    }
    // A new player knows nothing of earlier settings, so the stored ratio flag and frame are
    // applied again.
    _moviePlayer->setScalingMode(scalingMode());
    setFrame(_left, _top, _width, _height);

    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    _superview = view != nullptr ? view->getEAGLView() : nullptr;
    if (_superview != nullptr) {
        // Retained so that the view still exists when tearDown removes the player from it.
        _superview->retain();
        _superview->addSubview(_moviePlayer.get());
    }

    // Every notification other than a playback state change is handled as the end of the video.
    _moviePlayer->setObserver([this](STMoviePlayer::Notification notification) {
        if (notification == STMoviePlayer::Notification::PlaybackStateDidChange)
            playStateChange();
        else
            videoFinished();
    });
    // The platform's notifications reach the main thread once per frame.
    if (director->getScheduler() != nullptr)
        director->getScheduler()->schedulePerFrame(
            [this](float) { deliverNotifications(); },
            this, 0, false);
}

void UIVideoViewWrapperLinux::play() {
    if (!_moviePlayer) return;
    setFrame(_left, _top, _width, _height);
    _moviePlayer->play();
}

void UIVideoViewWrapperLinux::pause() {
    if (_moviePlayer) _moviePlayer->pause();
}

// Continues only from Paused; a stopped or already playing video is left as it is.
void UIVideoViewWrapperLinux::resume() {
    if (_moviePlayer && _moviePlayer->playbackState() == STMoviePlayer::PlaybackState::Paused) _moviePlayer->play();
}

void UIVideoViewWrapperLinux::stop() {
    if (_moviePlayer) _moviePlayer->stop();
}

void UIVideoViewWrapperLinux::seekTo(float seconds) {
    if (_moviePlayer) _moviePlayer->setCurrentPlaybackTime(static_cast<double>(seconds));
}

// Visibility is not stored here, so a call without a player has no effect on one created later.
void UIVideoViewWrapperLinux::setVisible(bool visible) {
    if (_moviePlayer) _moviePlayer->setHidden(!visible);
}

void UIVideoViewWrapperLinux::setKeepRatioEnabled(bool enabled) {
    _keepRatioEnabled = enabled;
    if (_moviePlayer) _moviePlayer->setScalingMode(scalingMode());
}

void UIVideoViewWrapperLinux::setFullScreenEnabled(bool enabled) {
    if (_moviePlayer) _moviePlayer->setFullscreen(enabled, true);
}

bool UIVideoViewWrapperLinux::isFullScreenEnabled() const {
    return _moviePlayer ? _moviePlayer->isFullscreen() : false;
}

// Maps the player's state to a widget event. The state is read at delivery, not carried by the
// notification, and states other than these three send nothing.
void UIVideoViewWrapperLinux::playStateChange() {
    if (!_moviePlayer || !_videoPlayer) return;
    switch (_moviePlayer->playbackState()) {
        case STMoviePlayer::PlaybackState::Stopped:
            _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::STOPPED));
            break;
        case STMoviePlayer::PlaybackState::Playing:
            _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::PLAYING));
            break;
        case STMoviePlayer::PlaybackState::Paused:
            _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::PAUSED));
            break;
        default:
            break;
    }
}

// An end that arrives while the player is Stopped is not reported as COMPLETED.
void UIVideoViewWrapperLinux::videoFinished() {
    if (_videoPlayer && _moviePlayer && _moviePlayer->playbackState() != STMoviePlayer::PlaybackState::Stopped)
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::COMPLETED));
}

}  // namespace stage::experimental::ui
