// The real movie player: see GStreamerMoviePlayer.h for what it covers.
#include "stage/platform/linux/GStreamerMoviePlayer.h"

#include "stage/foundation/Log.h"
#include "stage/platform/linux/GStreamerLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace stage {

namespace {

// playbin's flag for the video stream alone (no sound, no subtitles).
constexpr guint kPlayVideoOnly = 1u << 0;

// Opens and starts GStreamer once; empty when it works, else why not.
const std::string& startGStreamer() {
    // The lambda runs on the first call only, and its answer, good or bad, stays for the process.
    // The message is copied into a string before the GError that owns it is freed.
    static const std::string failure = []() -> std::string {
        const gst::Api* api = gst::open();
        if (api == nullptr) return "the movie libraries cannot be opened";
        GError* error = nullptr;
        if (api->init_check(nullptr, nullptr, &error)) return std::string();
        std::string why = error ? error->message : "GStreamer could not start";
        if (error) api->error_free(error);
        return why;
    }();
    return failure;
}

// Only called once startGStreamer() has worked.
const gst::Api& gstApi() { return *gst::open(); }

}  // namespace

// A failure here does not throw: refuse() sets _failed, and the playback methods then return at
// once. They rely on this, since _pipeline can be null only when _failed is set.
GStreamerMoviePlayer::GStreamerMoviePlayer(const std::string& contentURL, SourceType type)
    : STMoviePlayer(contentURL, type) {
    if (!startGStreamer().empty()) {
        refuse(startGStreamer());
        return;
    }
    if (!gstApi().uri_is_valid(contentURL.c_str())) {
        refuse("not a URL");
        return;
    }
    _pipeline = gstApi().element_factory_make("playbin", nullptr);
    _sink = gstApi().element_factory_make("appsink", nullptr);
    if (_pipeline == nullptr || _sink == nullptr) {
        // No pipeline has taken the sink yet, so it must be released here. A pipeline that was
        // made stays in _pipeline for the destructor.
        if (_sink != nullptr) gstApi().object_unref(_sink);
        _sink = nullptr;
        refuse("GStreamer's base plug-ins (playbin, appsink) are missing");
        return;
    }
    // Asking for RGBA makes playbin convert the picture, so currentFrame() can copy four bytes per
    // pixel.
    GstCaps* caps = gstApi().caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", nullptr);
    // Only the newest picture is kept: the streaming thread never waits for the main one.
    gstApi().object_set(_sink, "caps", caps, "sync", TRUE, "max-buffers", 1u, "drop", TRUE, nullptr);
    // The sink keeps its own reference to the caps; this drops ours.
    gstApi().mini_object_unref(GST_MINI_OBJECT_CAST(caps));
    // The pipeline takes over the sink here. From now on _sink is a borrowed pointer, which is why
    // the destructor does not release it.
    gstApi().object_set(_pipeline, "uri", contentURL.c_str(), "video-sink", _sink, "flags", kPlayVideoOnly, nullptr);
    _bus = gstApi().element_get_bus(_pipeline);
    // Prerolling now finds a missing or unplayable file before the first play().
    if (gstApi().element_set_state(_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) pollPlatform();
}

GStreamerMoviePlayer::~GStreamerMoviePlayer() {
    // GStreamer requires an element to be in the NULL state before its last reference goes; this
    // also stops the streaming threads. The bus is a separate reference and is released on its
    // own.
    if (_pipeline != nullptr) {
        gstApi().element_set_state(_pipeline, GST_STATE_NULL);
        gstApi().object_unref(_pipeline);
    }
    if (_bus != nullptr) gstApi().object_unref(_bus);
}

void GStreamerMoviePlayer::refuse(const std::string& reason) {
    // Only the first failure counts, so there is one log line and one finish notification however
    // many errors follow.
    if (_failed) return;
    _failed = true;
    log("VideoPlayer: cannot play %s: %s", contentURL().c_str(), reason.c_str());
    if (_pipeline != nullptr) gstApi().element_set_state(_pipeline, GST_STATE_NULL);
    // Set before the notification, so an observer that asks for the state already finds Stopped.
    changePlaybackState(PlaybackState::Stopped);
    postNotification(Notification::PlaybackDidFinish);
}

void GStreamerMoviePlayer::play() {
    if (_failed) return;
    if (_atEnd) {
        _atEnd = false;
        seek(0);
    }
    if (gstApi().element_set_state(_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // The reason for the failure waits on the bus; polling now turns it into refuse() without
        // waiting for the next regular poll.
        pollPlatform();
        return;
    }
    changePlaybackState(PlaybackState::Playing);
}

void GStreamerMoviePlayer::pause() {
    if (_failed) return;
    gstApi().element_set_state(_pipeline, GST_STATE_PAUSED);
    changePlaybackState(PlaybackState::Paused);
}

void GStreamerMoviePlayer::stop() {
    if (_failed) return;
    // Paused and not NULL, so the pipeline stays loaded and can seek back to the start.
    gstApi().element_set_state(_pipeline, GST_STATE_PAUSED);
    _atEnd = false;
    seek(0);
    changePlaybackState(PlaybackState::Stopped);
}

void GStreamerMoviePlayer::setCurrentPlaybackTime(double seconds) {
    // NaN and infinities are ignored, and negative times become 0. Clearing _atEnd makes a
    // following play() continue from the chosen place and not from the beginning.
    if (_failed || !std::isfinite(seconds)) return;
    _atEnd = false;
    seek(seconds < 0 ? 0 : seconds);
}

void GStreamerMoviePlayer::seek(double seconds) {
    // Seconds beyond what a 64-bit nanosecond count holds end up at the end of the movie.
    const double limit = static_cast<double>(G_MAXINT64 / GST_SECOND);
    // Capping before the multiplication keeps the cast within range: 1.5 seconds becomes
    // 1500000000, and anything above 9223372036 seconds is cut to that.
    const auto position = static_cast<gint64>(std::min(seconds, limit) * GST_SECOND);
    // FLUSH throws away pictures already queued, so the new position shows promptly. KEY_UNIT
    // lands on a key frame, which is quick but may differ from the exact time asked for.
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT);
    // While the pipeline is still changing state it cannot seek: try again when it is done.
    if (!gstApi().element_seek_simple(_pipeline, GST_FORMAT_TIME, flags, position)) _pendingSeek = seconds;
}

void GStreamerMoviePlayer::pollPlatform() {
    // Popping does not block, so this drains what has arrived and returns. After refuse() the loop
    // ends and later messages stay unread.
    while (_bus != nullptr && !_failed) {
        GstMessage* message = gstApi().bus_pop(_bus);
        if (message == nullptr) break;
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ERROR: {
                GError* error = nullptr;
                gstApi().message_parse_error(message, &error, nullptr);
                refuse(error != nullptr ? error->message : "playback error");
                // Freed only after refuse() has used its text.
                if (error != nullptr) gstApi().error_free(error);
                break;
            }
            case GST_MESSAGE_EOS:
                // Resting paused at the end: the finish notification still sees a movie
                // that was not stopped, and play() starts again from the beginning.
                _atEnd = true;
                setPlaybackStateQuietly(PlaybackState::Paused);
                postNotification(Notification::PlaybackDidFinish);
                break;
            case GST_MESSAGE_ASYNC_DONE:
                // A negative value means no seek is waiting. It is cleared before the retry
                // because seek() stores the time again if the pipeline still refuses.
                if (_pendingSeek >= 0) {
                    const double seconds = _pendingSeek;
                    _pendingSeek = -1;
                    seek(seconds);
                }
                break;
            default:
                break;
        }
        gstApi().mini_object_unref(GST_MINI_OBJECT_CAST(message));
    }
}

// The returned pointer refers to _pixels, so it holds only until a later call copies a new picture
// or the player is destroyed.
bool GStreamerMoviePlayer::currentFrame(MovieFrame& frame) {
    GstSample* newest = nullptr;
    if (_sink != nullptr && !_failed) {
        // A timeout of 0 returns at once when nothing is queued. Each newer sample replaces the
        // one before, which is released, so at most one is left to release below.
        while (GstSample* sample = gstApi().app_sink_try_pull_sample(reinterpret_cast<GstAppSink*>(_sink), 0)) {
            if (newest != nullptr) gstApi().mini_object_unref(GST_MINI_OBJECT_CAST(newest));
            newest = sample;
        }
    }
    if (newest != nullptr) {
        GstVideoInfo info;
        GstVideoFrame video;
        GstBuffer* buffer = gstApi().sample_get_buffer(newest);
        GstCaps* caps = gstApi().sample_get_caps(newest);
        // Mapping comes last in the chain, so the frame is mapped exactly when the block is
        // entered and the unmap below always has its match.
        if (buffer != nullptr && caps != nullptr && gstApi().video_info_from_caps(&info, caps) &&
            GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_RGBA &&
            gstApi().video_frame_map(&video, &info, buffer, GST_MAP_READ)) {
            const int width = GST_VIDEO_FRAME_WIDTH(&video);
            const int height = GST_VIDEO_FRAME_HEIGHT(&video);
            const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&video, 0);
            const auto* source = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&video, 0));
            const size_t row = static_cast<size_t>(width) * 4;
            _pixels.resize(row * static_cast<size_t>(height));
            for (int y = 0; y < height; ++y)
                std::memcpy(_pixels.data() + row * static_cast<size_t>(y), source + static_cast<size_t>(stride) * y, row);
            gstApi().video_frame_unmap(&video);
            _width = width;
            _height = height;
            // Taken only when new pixels were copied; a call that finds nothing new repeats the
            // former serial, so a caller can tell the picture is unchanged.
            _serial = nextPictureSerial();
        }
        gstApi().mini_object_unref(GST_MINI_OBJECT_CAST(newest));
    }
    // False only until the first picture has arrived. Afterwards the last one is handed out again,
    // also while paused or after a failure.
    if (_pixels.empty()) return false;
    frame.rgba = _pixels.data();
    frame.width = _width;
    frame.height = _height;
    frame.serial = _serial;
    return true;
}

}  // namespace stage
