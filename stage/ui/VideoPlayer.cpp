/*
 * Wraps a native movie view in a widget that owns it and stores the source, the aspect-ratio flag
 * and the callback. Setting a file name or URL stores it and passes it on through loadSource; the
 * playback commands do nothing while the stored string is empty. State changes come back through
 * onPlayEvent, which updates the playing flag before it calls the listener. Drawing recomputes the
 * view's rectangle on frames whose transform is dirty.
 */
#include "stage/ui/VideoPlayer.h"

#include "stage/platform/GLView.h"
#include "stage/scene/Director.h"
#include "stage/ui/linux/UIVideoViewWrapperLinux.h"

#include <cmath>
#include <new>

namespace stage::experimental::ui {

VideoPlayer* VideoPlayer::create() {
    auto* player = new (std::nothrow) VideoPlayer();
    if (player && player->init()) {
        player->autorelease();
        return player;
    }
    delete player;
    return nullptr;
}

VideoPlayer::VideoPlayer() : _videoView(std::make_unique<UIVideoViewWrapperLinux>(this)) {}

VideoPlayer::~VideoPlayer() {
    _videoView.reset();
    _eventCallback = nullptr;
}

void VideoPlayer::setFileName(const std::string& videoPath) {
    _videoURL = videoPath;
    _videoSource = Source::FILENAME;
    loadSource();
}

void VideoPlayer::setURL(const std::string& videoURL) {
    _videoURL = videoURL;
    _videoSource = Source::URL;
    loadSource();
}

void VideoPlayer::loadSource() {
    _videoView->setURL(static_cast<int>(_videoSource), _videoURL);
    // A widget hidden before its source was set keeps the new movie view hidden too.
    if (!isVisible()) _videoView->setVisible(false);
}

void VideoPlayer::play() {
    if (!_videoURL.empty()) _videoView->play();
}

void VideoPlayer::pause() {
    if (!_videoURL.empty()) _videoView->pause();
}

void VideoPlayer::resume() {
    if (!_videoURL.empty()) _videoView->resume();
}

void VideoPlayer::stop() {
    if (!_videoURL.empty()) _videoView->stop();
}

void VideoPlayer::seekTo(float seconds) {
    if (!_videoURL.empty()) _videoView->seekTo(seconds);
}

void VideoPlayer::setKeepAspectRatioEnabled(bool enable) {
    if (_keepAspectRatioEnabled == enable) return;
    _keepAspectRatioEnabled = enable;
    _videoView->setKeepRatioEnabled(enable);
}

void VideoPlayer::setFullScreenEnabled(bool enabled) {
    _videoView->setFullScreenEnabled(enabled);
}

bool VideoPlayer::isFullScreenEnabled() const {
    return _videoView->isFullScreenEnabled();
}

void VideoPlayer::addEventListener(const ccVideoPlayerCallback& callback) {
    _eventCallback = callback;
}

void VideoPlayer::onPlayEvent(int event) {
    // Set before the listener runs, so a listener that calls isPlaying already sees the new state.
    _isPlaying = event == static_cast<int>(EventType::PLAYING);
    if (!_eventCallback) return;
    // The callback may remove this widget.
    retain();
    // The call runs on a copy because the listener may call addEventListener, which would
    // otherwise replace the function object while it is executing.
    ccVideoPlayerCallback callback = _eventCallback;
    callback(this, static_cast<EventType>(event));
    release();
}

void VideoPlayer::setVisible(bool visible) {
    Widget::setVisible(visible);
    // Without a source only the widget's own flag changes; loadSource reads that flag later.
    if (!_videoURL.empty()) _videoView->setVisible(visible);
}

void VideoPlayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Widget::draw(renderer, transform, flags);
    if (!(flags & FLAGS_TRANSFORM_DIRTY)) return;
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (view == nullptr) return;
    const Size& frameSize = view->getFrameSize();
    const float scaleFactor = director->getContentScaleFactor();
    const Size& winSize = director->getWinSize();
    const float scaleX = view->getScaleX();
    const float scaleY = view->getScaleY();
    // Written as a negation so that NaN is refused along with zero and negative factors before it
    // is used as a divisor.
    if (!(scaleFactor > 0)) return;

    // Example: frame 960x640, window 480x320, both scales 2, scale factor 1 and corners (100, 100)
    // and (200, 150) give left 200, top 340, width 200 and height 100.
    const Vec2 lowerLeft = convertToWorldSpace(Vec2(0, 0));
    const Vec2 upperRight = convertToWorldSpace(Vec2(_contentSize.width, _contentSize.height));
    // The view's origin is its top-left corner: y flips around the frame's centre.
    const float left = (frameSize.width * 0.5f + scaleX * (lowerLeft.x - winSize.width * 0.5f)) / scaleFactor;
    const float top = (frameSize.height * 0.5f - scaleY * (upperRight.y - winSize.height * 0.5f)) / scaleFactor;
    const float width = (upperRight.x - lowerLeft.x) * scaleX / scaleFactor;
    const float height = (upperRight.y - lowerLeft.y) * scaleY / scaleFactor;
    // Truncated to ints; a frame that does not fit one (a NaN or huge scale) is not sent.
    const float values[] = {left, top, width, height};
    int ints[4];
    for (int i = 0; i < 4; ++i) {
        // Converting an out-of-range float to int is undefined, so the bound, just under the int
        // maximum of 2147483647, is tested before the cast.
        if (!(std::fabs(values[i]) < 2.0e9f)) return;
        ints[i] = static_cast<int>(values[i]);
    }
    _videoView->setFrame(ints[0], ints[1], ints[2], ints[3]);
}

stage::ui::Widget* VideoPlayer::createCloneInstance() {
    return VideoPlayer::create();
}

void VideoPlayer::copySpecialProperties(stage::ui::Widget* widget) {
    auto* model = dynamic_cast<VideoPlayer*>(widget);
    if (model == nullptr) return;
    _isPlaying = model->_isPlaying;
    _videoURL = model->_videoURL;
    _videoSource = model->_videoSource;
    _keepAspectRatioEnabled = model->_keepAspectRatioEnabled;
    _eventCallback = model->_eventCallback;
    // The copy keeps its own native view; it loads the same source so that its commands
    // reach a player.
    _videoView->setKeepRatioEnabled(_keepAspectRatioEnabled);
    // copyProperties called setVisible while this copy had no source, so a hidden model's state
    // reaches the new view only through loadSource.
    if (!_videoURL.empty()) loadSource();
}

}  // namespace stage::experimental::ui
