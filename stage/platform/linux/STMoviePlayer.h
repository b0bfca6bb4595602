#pragma once

// Stand-in for the phone's movie player controller and its view.
// Replaces: the platform movie player that plays a file or network movie in a view laid
//   over the GL view, with its playback states, its scaling modes, full-screen
//   presentation and its two notifications (playback state changed, playback finished),
//   posted on the main thread.
// Supports: one player per content URL; the player is its own view (a native subview of
//   STEAGLView, composited over the GL surface when the frame is presented); frames in
//   view points with the origin at the top left; aspect-fit and fill scaling; full screen
//   as a view covering the whole GL view; notifications queued by the player and
//   delivered by deliverNotifications() (the owner calls it once per frame on the main
//   thread). Which implementation create() makes is chosen in one place (setFactory):
//   the real one (GStreamerMoviePlayer) unless a test installs its own.
// Does not support: the player's own controls, AirPlay, background colours (the view is
//   always clear where no picture is), animated full-screen changes, the movie's sound.

#include "stage/foundation/math/Geometry.h"
#include "stage/platform/linux/STEAGLView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stage {

class STMoviePlayer : public STNativeSubview {
public:
    enum class SourceType { Unknown = 0, File = 1, Streaming = 2 };
    enum class PlaybackState { Stopped = 0, Playing = 1, Paused = 2, Interrupted = 3, SeekingForward = 4,
                               SeekingBackward = 5 };
    enum class ScalingMode { AspectFit = 1, Fill = 3 };
    enum class Notification { PlaybackStateDidChange, PlaybackDidFinish };

    using Observer = std::function<void(Notification)>;
    using Factory = std::function<std::unique_ptr<STMoviePlayer>(const std::string& contentURL, SourceType type)>;

    // A new player for `contentURL` (a "file://" URL or a network URL) through the
    // installed factory. Never null: a URL that cannot be played gives a player that
    // logs why and plays nothing.
    static std::unique_ptr<STMoviePlayer> create(const std::string& contentURL, SourceType type);
    // Replaces the factory (process-wide); null restores the real player.
    static void setFactory(Factory factory);
    // "file://" and the absolute form of `path` (relative to the current folder),
    // percent-encoded.
    static std::string fileURLWithPath(const std::string& path);

    ~STMoviePlayer() override;
    STMoviePlayer(const STMoviePlayer&) = delete;
    STMoviePlayer& operator=(const STMoviePlayer&) = delete;

    const std::string& contentURL() const { return _contentURL; }
    SourceType sourceType() const { return _sourceType; }

    // ---- playback (the state changes at once; the notification comes with the next
    // deliverNotifications) ----
    virtual void play() = 0;
    virtual void pause() = 0;
    // Stops and goes back to the start.
    virtual void stop() = 0;
    // Seconds from the start; negative values mean 0, values that are not finite are ignored.
    virtual void setCurrentPlaybackTime(double seconds) = 0;
    PlaybackState playbackState() const { return _state; }

    // ---- view ----
    virtual void setScalingMode(ScalingMode mode) { _scalingMode = mode; }
    ScalingMode scalingMode() const { return _scalingMode; }
    // Full screen: the picture covers the whole GL view instead of the frame.
    virtual void setFullscreen(bool fullscreen, bool animated);
    bool isFullscreen() const { return _fullscreen; }
    // Points of the GL view, origin top left.
    virtual void setFrame(const Rect& frame) { _frame = frame; }
    const Rect& frame() const { return _frame; }
    virtual void setHidden(bool hidden) { _hidden = hidden; }
    bool isHidden() const { return _hidden; }

    // ---- notifications ----
    // The one observer of both notifications; null stops observing (queued ones are dropped).
    void setObserver(Observer observer);
    // Main thread: takes in what the platform reported since the last call, then posts the
    // queued notifications to the observer in order.
    void deliverNotifications();

    // ---- STNativeSubview ----
    const char* className() const override { return "STMoviePlayerView"; }
    bool isFirstResponder() const override { return false; }
    bool resignFirstResponder() override { return false; }
    // The current movie picture placed in the frame (or the whole view when full
    // screen) by the scaling mode; false when hidden or when there is no picture yet.
    bool picture(const Rect& viewBounds, Picture& out) override;

    // Where a picture of `width` x `height` pixels goes inside `box` under `mode`.
    static Rect placePicture(const Rect& box, int width, int height, ScalingMode mode);

protected:
    STMoviePlayer(std::string contentURL, SourceType type);

    // Sets the state; a change queues a state-change notification.
    void changePlaybackState(PlaybackState state);
    // Sets the state without a notification.
    void setPlaybackStateQuietly(PlaybackState state) { _state = state; }
    void postNotification(Notification notification);

    // The latest movie picture: RGBA rows top first; serial changes with the pixels.
    struct MovieFrame {
        const uint8_t* rgba = nullptr;
        int width = 0;
        int height = 0;
        uint64_t serial = 0;
    };
    // Subclasses give their latest picture; false when they have none.
    virtual bool currentFrame(MovieFrame& frame) = 0;
    // Called by deliverNotifications before it posts: read the platform's reports here.
    virtual void pollPlatform() {}
    // A serial no other picture of the process has.
    static uint64_t nextPictureSerial();

private:
    std::string _contentURL;
    SourceType _sourceType;
    PlaybackState _state = PlaybackState::Stopped;
    ScalingMode _scalingMode = ScalingMode::Fill;
    bool _fullscreen = false;
    bool _hidden = false;
    Rect _frame;
    Observer _observer;
    std::vector<Notification> _pending;
};

}  // namespace stage
