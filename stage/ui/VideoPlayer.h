#pragma once

#include "stage/ui/Widget.h"

#include <functional>
#include <memory>
#include <string>

namespace stage::experimental::ui {

class UIVideoViewWrapperLinux;

// A widget that plays a movie from a file or a URL in a native movie view laid over the
// GL view. The widget draws nothing of the movie itself: whenever its transform changes
// it moves the native view to its rectangle in view points (rotation and skew are not
// followed, only the two world-space corners). Commands reach the native view only once
// a file name or URL is set; playback state changes come back as play events.
class VideoPlayer : public stage::ui::Widget {
public:
    enum class EventType { PLAYING = 0, PAUSED = 1, STOPPED = 2, COMPLETED = 3 };
    using ccVideoPlayerCallback = std::function<void(Ref*, EventType)>;

    // Autoreleased; null on failure.
    static VideoPlayer* create();

    VideoPlayer();
    // Destroys the native view (stopping the movie), then empties the callback.
    ~VideoPlayer() override;

    std::string getDescription() const override { return "VideoPlayer"; }

    // A file name: absolute, or looked up in the resource folder (and used as given when
    // it is not there). Replaces the native player.
    virtual void setFileName(const std::string& videoPath);
    // The file name or URL last set.
    virtual const std::string& getFileName() const { return _videoURL; }
    // A network (or any) URL. Replaces the native player.
    virtual void setURL(const std::string& videoURL);
    virtual const std::string& getURL() const { return _videoURL; }

    // Forwarded only once a file name or URL is set.
    virtual void play();
    virtual void pause();
    // Plays again only when paused.
    virtual void resume();
    virtual void stop();
    virtual void seekTo(float seconds);
    // true after a playing event, false after any other event.
    virtual bool isPlaying() const { return _isPlaying; }

    virtual void setKeepAspectRatioEnabled(bool enable);
    virtual bool isKeepAspectRatioEnabled() const { return _keepAspectRatioEnabled; }
    // Reaches a native view only once a source is set; false without one.
    virtual void setFullScreenEnabled(bool enabled);
    virtual bool isFullScreenEnabled() const;

    // Replaces the callback; it gets this widget and the event and may remove the widget.
    virtual void addEventListener(const ccVideoPlayerCallback& callback);
    // Called by the native view with an EventType number.
    virtual void onPlayEvent(int event);

    void setVisible(bool visible) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The native view (for its platform's tests).
    UIVideoViewWrapperLinux* getVideoView() const { return _videoView.get(); }

protected:
    stage::ui::Widget* createCloneInstance() override;
    void copySpecialProperties(stage::ui::Widget* model) override;

    enum class Source { FILENAME = 0, URL = 1 };

    // Gives the native view the stored source (a new player).
    void loadSource();

    bool _isPlaying = false;
    bool _keepAspectRatioEnabled = false;
    std::string _videoURL;
    Source _videoSource = Source::FILENAME;
    ccVideoPlayerCallback _eventCallback;
    std::unique_ptr<UIVideoViewWrapperLinux> _videoView;
};

}  // namespace stage::experimental::ui
