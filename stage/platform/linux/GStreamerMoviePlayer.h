#pragma once

// The real movie player of the STMoviePlayer stand-in: GStreamer's playbin decodes the
// movie on its own threads into an RGBA app sink; the main thread takes the newest
// picture when the view is composited and reads the bus for the notifications.
// Supports: every URL and container/codec the installed GStreamer plug-ins play (Debian's
//   base plug-ins give Ogg/Theora, WebM needs the good ones); playback in real time;
//   seeking; end of movie (a finish notification; the player then rests paused at the
//   end and play() starts it again from the beginning).
// Does not support: sound (only the video stream is played), buffering progress, a
//   picture before the first play().
// Failures (GStreamer missing, a URL that is not one, a file that is missing or is not a
//   movie) are logged once as "VideoPlayer: cannot play <url>: <reason>"; the player then
//   stops, posts a finish notification and plays nothing.

#include "stage/platform/linux/STMoviePlayer.h"

#include <cstdint>
#include <string>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;

namespace stage {

class GStreamerMoviePlayer : public STMoviePlayer {
public:
    GStreamerMoviePlayer(const std::string& contentURL, SourceType type);
    ~GStreamerMoviePlayer() override;

    void play() override;
    void pause() override;
    void stop() override;
    void setCurrentPlaybackTime(double seconds) override;

    // Whether the player gave up on its URL (see the failures above).
    bool hasFailed() const { return _failed; }

protected:
    bool currentFrame(MovieFrame& frame) override;
    void pollPlatform() override;

private:
    // Logs the refusal once, lets the pipeline go and stops.
    void refuse(const std::string& reason);
    void seek(double seconds);

    GstElement* _pipeline = nullptr;
    GstElement* _sink = nullptr;  // owned by the pipeline
    GstBus* _bus = nullptr;
    bool _failed = false;
    bool _atEnd = false;
    double _pendingSeek = -1;  // seconds, applied once the pipeline can seek
    std::vector<uint8_t> _pixels;
    int _width = 0;
    int _height = 0;
    uint64_t _serial = 0;
};

}  // namespace stage
