#pragma once

// Stand-in for the phone's video view wrapper: the platform object behind a VideoPlayer
// widget that owns the movie player (STMoviePlayer), lays its view over the GL view's
// platform view (STEAGLView) at the widget's frame and turns the player's
// notifications into the widget's play events.
// Supports: file names looked up in the resource folder (the application bundle of this
//   platform) or used as given; network URLs; the frame, visibility, scaling and full
//   screen of the view; notifications delivered once per director frame through the
//   director's scheduler while a player exists.
// Does not support: the player's own controls, AirPlay, background colours (see
//   STMoviePlayer).

#include "stage/foundation/math/Geometry.h"
#include "stage/platform/linux/STMoviePlayer.h"

#include <memory>
#include <string>
#include <vector>

namespace stage {
class STEAGLView;
}

namespace stage::experimental::ui {

class VideoPlayer;

class UIVideoViewWrapperLinux {
public:
    // `videoPlayer` (not retained) receives the play events.
    explicit UIVideoViewWrapperLinux(VideoPlayer* videoPlayer);
    // Tears the player down (stopped, its view removed) and forgets the widget.
    ~UIVideoViewWrapperLinux();
    UIVideoViewWrapperLinux(const UIVideoViewWrapperLinux&) = delete;
    UIVideoViewWrapperLinux& operator=(const UIVideoViewWrapperLinux&) = delete;

    // In view points, origin top left. Stored, and applied to the player's view when
    // there is one.
    void setFrame(int left, int top, int width, int height);
    // Replaces the player: source 1 is a network URL, anything else a file name.
    void setURL(int source, const std::string& url);
    void play();
    void pause();
    // Plays only when the player is paused.
    void resume();
    void stop();
    void seekTo(float seconds);
    void setVisible(bool visible);
    void setKeepRatioEnabled(bool enabled);
    void setFullScreenEnabled(bool enabled);
    // false without a player.
    bool isFullScreenEnabled() const;

    // The player, or null before the first setURL.
    STMoviePlayer* moviePlayer() const { return _moviePlayer.get(); }

    // An absolute path unchanged; otherwise the path inside the resource folder when such
    // a file exists there, else the path as given.
    static std::string fullPathFromRelativePath(const std::string& path);

private:
    void tearDown();
    // Once per frame while a player exists.
    void deliverNotifications();
    void playStateChange();
    void videoFinished();
    STMoviePlayer::ScalingMode scalingMode() const;

    VideoPlayer* _videoPlayer = nullptr;
    bool _keepRatioEnabled = false;
    int _left = 0;
    int _top = 0;
    int _width = 0;
    int _height = 0;
    std::unique_ptr<STMoviePlayer> _moviePlayer;
    STEAGLView* _superview = nullptr;  // retained while the player's view is in it
    bool _delivering = false;
    std::vector<std::unique_ptr<STMoviePlayer>> _retired;
};

}  // namespace stage::experimental::ui
