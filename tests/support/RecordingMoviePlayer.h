#pragma once

// A movie player for tests: records every call made to it as a line of text, posts the
// playback states and finish notifications the test asks for (delivered, like the real
// player's, with the next deliverNotifications), and can show a solid-colour picture.
// RecordingMoviePlayers installs it as the factory's product for its lifetime.

#include "stage/platform/linux/STMoviePlayer.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace stage::test {

class RecordingMoviePlayer;

// What the players made by one RecordingMoviePlayers did.
struct MoviePlayerRecord {
    std::vector<std::string> calls;
    // URL and source type of each player made, in order.
    std::vector<std::pair<std::string, STMoviePlayer::SourceType>> created;
    // The newest player while it lives, else null.
    RecordingMoviePlayer* current = nullptr;
};

class RecordingMoviePlayer : public STMoviePlayer {
public:
    RecordingMoviePlayer(const std::string& url, SourceType type, std::shared_ptr<MoviePlayerRecord> record)
        : STMoviePlayer(url, type), _record(std::move(record)) {}
    ~RecordingMoviePlayer() override {
        note("destroyed");
        if (_record->current == this) _record->current = nullptr;
    }

    void play() override { note("play"); }
    void pause() override { note("pause"); }
    void stop() override { note("stop"); }
    void setCurrentPlaybackTime(double seconds) override {
        std::ostringstream line;
        line << "seek " << seconds;
        note(line.str());
    }
    void setScalingMode(ScalingMode mode) override {
        note("scaling " + std::to_string(static_cast<int>(mode)));
        STMoviePlayer::setScalingMode(mode);
    }
    void setFullscreen(bool fullscreen, bool animated) override {
        note(std::string("fullscreen ") + (fullscreen ? "1" : "0"));
        STMoviePlayer::setFullscreen(fullscreen, animated);
    }
    void setFrame(const Rect& frame) override {
        std::ostringstream line;
        line << "frame " << frame.origin.x << " " << frame.origin.y << " " << frame.size.width << " "
             << frame.size.height;
        note(line.str());
        STMoviePlayer::setFrame(frame);
    }
    void setHidden(bool hidden) override {
        note(std::string("hidden ") + (hidden ? "1" : "0"));
        STMoviePlayer::setHidden(hidden);
    }

    // The platform reports a playback state (a notification when it changes).
    void postState(PlaybackState state) { changePlaybackState(state); }
    // The platform reports the end of playback.
    void postFinished() { postNotification(Notification::PlaybackDidFinish); }
    // From now on the view shows `width` x `height` pixels of one colour.
    void showPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
        _pixels.clear();
        for (int i = 0; i < width * height; ++i) _pixels.insert(_pixels.end(), {r, g, b, 255});
        _width = width;
        _height = height;
        _serial = nextPictureSerial();
    }

protected:
    bool currentFrame(MovieFrame& frame) override {
        if (_pixels.empty()) return false;
        frame.rgba = _pixels.data();
        frame.width = _width;
        frame.height = _height;
        frame.serial = _serial;
        return true;
    }

private:
    void note(const std::string& call) { _record->calls.push_back(call); }

    std::shared_ptr<MoviePlayerRecord> _record;
    std::vector<uint8_t> _pixels;
    int _width = 0;
    int _height = 0;
    uint64_t _serial = 0;
};

// Every player made while this lives is a RecordingMoviePlayer writing into `record`.
class RecordingMoviePlayers {
public:
    RecordingMoviePlayers() : record(std::make_shared<MoviePlayerRecord>()) {
        std::shared_ptr<MoviePlayerRecord> shared = record;
        STMoviePlayer::setFactory([shared](const std::string& url, STMoviePlayer::SourceType type) {
            auto player = std::make_unique<RecordingMoviePlayer>(url, type, shared);
            shared->created.emplace_back(url, type);
            shared->current = player.get();
            return std::unique_ptr<STMoviePlayer>(std::move(player));
        });
    }
    ~RecordingMoviePlayers() { STMoviePlayer::setFactory(nullptr); }
    RecordingMoviePlayers(const RecordingMoviePlayers&) = delete;
    RecordingMoviePlayers& operator=(const RecordingMoviePlayers&) = delete;

    RecordingMoviePlayer* current() const { return record->current; }
    std::vector<std::string>& calls() { return record->calls; }

    std::shared_ptr<MoviePlayerRecord> record;
};

}  // namespace stage::test
