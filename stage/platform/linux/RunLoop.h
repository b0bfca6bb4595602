#pragma once

// Stand-in for the phone's main run loop and its display refresh.
// Replaces: the main thread's run loop that display links are scheduled on and that
//   delivers input between frames, and the 60 Hz refresh of the screen.
// Supports: one loop on the main thread; input sources polled once per refresh (before
//   the display links fire); two pacings: real time (a refresh every 1/60 s of wall-clock
//   time, for a window) and simulated (refreshes back to back, each advancing a simulated
//   clock by exactly 1/60 s, for deterministic headless runs); stopping after a number of
//   frames, or once no display link is left.
// Does not support: timers, other run-loop modes, other threads, refresh rates other than
//   60 Hz.

#include <cstdint>
#include <functional>
#include <vector>

namespace stage {

class DisplayLink;

class RunLoop {
public:
    enum class Pacing { RealTime, Simulated };
    // Polls pending input; returns false when the user asked to quit.
    using InputSource = std::function<bool()>;

    static constexpr double kRefreshRate = 60.0;

    // The main thread's loop.
    static RunLoop* main();

    void setPacing(Pacing pacing) { _pacing = pacing; }
    Pacing getPacing() const { return _pacing; }

    // Returns an id for removeInputSource.
    int addInputSource(InputSource source);
    void removeInputSource(int id);

    // Runs until stop(), a quit from an input source, `maxFrames` display-link frames
    // (negative: no limit), or a refresh after which no display link is scheduled (input
    // sources alone fire no frames). Returns the number of frames fired during this run.
    int64_t run(int64_t maxFrames = -1);
    // Ends run() after the current refresh.
    void stop() { _stopRequested = true; }

    // Seconds since the loop was created: wall-clock time when paced in real time, the
    // simulated clock (refreshes / 60) otherwise.
    double now() const;
    // Display links scheduled on this loop.
    size_t displayLinkCount() const;
    // Refreshes since the loop was created.
    int64_t refreshes() const { return _refreshes; }

    // Called once per fired frame, after the display links (the host counts frames here).
    void setFrameObserver(std::function<void()> observer) { _frameObserver = std::move(observer); }
    // Runs before the display links of the refresh in which the frame count reaches
    // `maxFrames` fire, so the host can prepare the last frame (screenshots).
    void setLastFrameObserver(std::function<void()> observer) { _lastFrameObserver = std::move(observer); }

private:
    friend class DisplayLink;
    RunLoop();

    void add(DisplayLink* link);
    void remove(DisplayLink* link);
    void waitForNextRefresh();

    Pacing _pacing = Pacing::RealTime;
    std::vector<DisplayLink*> _links;
    std::vector<std::pair<int, InputSource>> _inputSources;
    int _nextSourceId = 1;
    bool _stopRequested = false;
    int64_t _refreshes = 0;
    double _realStart = 0;
    double _nextRefreshTime = 0;
    std::function<void()> _frameObserver;
    std::function<void()> _lastFrameObserver;
};

// Stand-in for the phone's display link: calls its target on the run loop every
// frame-interval-th refresh. An interval below 1 counts as 1.
class DisplayLink {
public:
    explicit DisplayLink(std::function<void()> target);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    void setFrameInterval(int interval) { _frameInterval = interval; }
    int getFrameInterval() const { return _frameInterval; }

    void addToRunLoop(RunLoop* loop);
    // Takes the link off its run loop; it never fires again.
    void invalidate();
    bool isScheduled() const { return _loop != nullptr; }

private:
    friend class RunLoop;
    bool fireIfDue(int64_t refresh);

    std::function<void()> _target;
    int _frameInterval = 1;
    RunLoop* _loop = nullptr;
    int64_t _firstRefresh = 0;
};

}  // namespace stage
