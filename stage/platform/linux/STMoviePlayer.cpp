// The movie player stand-in's common part: see STMoviePlayer.h.
#include "stage/platform/linux/STMoviePlayer.h"

#include "stage/platform/linux/GStreamerMoviePlayer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

namespace stage {

namespace {

// Built on the first call, so setFactory works even when another file calls it during static
// initialisation.
STMoviePlayer::Factory& factory() {
    static STMoviePlayer::Factory installed;
    return installed;
}

// The slash is kept because the whole path is encoded in one go and its separators must survive.
bool unreservedInPath(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

}  // namespace

// A factory may return null to decline a URL; the GStreamer player is then made for it.
std::unique_ptr<STMoviePlayer> STMoviePlayer::create(const std::string& contentURL, SourceType type) {
    if (factory()) {
        std::unique_ptr<STMoviePlayer> player = factory()(contentURL, type);
        if (player) return player;
    }
    return std::make_unique<GStreamerMoviePlayer>(contentURL, type);
}

void STMoviePlayer::setFactory(Factory installed) {
    factory() = std::move(installed);
}

std::string STMoviePlayer::fileURLWithPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // When the absolute form cannot be found, the path is used as given.
    const std::string full = (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
    static const char* const kHex = "0123456789ABCDEF";
    std::string url = "file://";
    // Bytes are taken unsigned so that the shift gives an index of 0 to 15 for non-ASCII bytes
    // too: 0xC3 becomes "%C3".
    for (unsigned char c : full) {
        if (unreservedInPath(c)) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

STMoviePlayer::STMoviePlayer(std::string contentURL, SourceType type)
    : _contentURL(std::move(contentURL)), _sourceType(type) {}

STMoviePlayer::~STMoviePlayer() = default;

void STMoviePlayer::setFullscreen(bool fullscreen, bool) {
    _fullscreen = fullscreen;
}

void STMoviePlayer::setObserver(Observer observer) {
    _observer = std::move(observer);
    if (!_observer) _pending.clear();
}

void STMoviePlayer::deliverNotifications() {
    pollPlatform();
    // An observer may post more, or stop observing, while it is told.
    std::vector<Notification> now;
    // The swap empties the queue first, so whatever an observer posts while being told waits for
    // the next call.
    now.swap(_pending);
    for (Notification notification : now) {
        if (!_observer) break;
        // The copy keeps the callable alive if it replaces or clears the observer while it runs.
        Observer observer = _observer;
        observer(notification);
    }
}

void STMoviePlayer::changePlaybackState(PlaybackState state) {
    if (state == _state) return;
    _state = state;
    postNotification(Notification::PlaybackStateDidChange);
}

void STMoviePlayer::postNotification(Notification notification) {
    // Without an observer nothing is queued, so one set later is not told of earlier changes.
    if (_observer) _pending.push_back(notification);
}

uint64_t STMoviePlayer::nextPictureSerial() {
    // Serials start at 1, and the compositor's textures start at 0, so a first picture always
    // counts as new.
    static uint64_t serial = 0;
    return ++serial;
}

// The smaller ratio wins and the rest is split evenly: 200 x 100 pixels in a 100 x 100 box gives
// scale 0.5, so 100 x 50 points placed 25 below the box's top.
Rect STMoviePlayer::placePicture(const Rect& box, int width, int height, ScalingMode mode) {
    if (mode == ScalingMode::Fill || width <= 0 || height <= 0) return box;
    const float scale = std::min(box.size.width / static_cast<float>(width), box.size.height / static_cast<float>(height));
    const float w = static_cast<float>(width) * scale;
    const float h = static_cast<float>(height) * scale;
    return Rect(box.origin.x + (box.size.width - w) * 0.5f, box.origin.y + (box.size.height - h) * 0.5f, w, h);
}

bool STMoviePlayer::picture(const Rect& viewBounds, Picture& out) {
    if (_hidden) return false;
    MovieFrame frame;
    if (!currentFrame(frame) || frame.rgba == nullptr || frame.width <= 0 || frame.height <= 0) return false;
    out.rgba = frame.rgba;
    out.width = frame.width;
    out.height = frame.height;
    out.serial = frame.serial;
    out.rect = placePicture(_fullscreen ? viewBounds : _frame, frame.width, frame.height, _scalingMode);
    return true;
}

}  // namespace stage
