// Run loop and display link: see RunLoop.h for what this stand-in covers.
#include "stage/platform/linux/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace stage {

namespace {

double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

RunLoop* RunLoop::main() {
    static RunLoop* loop = new RunLoop;
    return loop;
}

RunLoop::RunLoop() : _realStart(wallSeconds()) {}

int RunLoop::addInputSource(InputSource source) {
    int id = _nextSourceId++;
    _inputSources.emplace_back(id, std::move(source));
    return id;
}

void RunLoop::removeInputSource(int id) {
    _inputSources.erase(std::remove_if(_inputSources.begin(), _inputSources.end(),
                                       [id](const auto& entry) { return entry.first == id; }),
                        _inputSources.end());
}

double RunLoop::now() const {
    if (_pacing == Pacing::Simulated) return static_cast<double>(_refreshes) / kRefreshRate;
    return wallSeconds() - _realStart;
}

size_t RunLoop::displayLinkCount() const {
    return static_cast<size_t>(std::count_if(_links.begin(), _links.end(), [](DisplayLink* l) { return l != nullptr; }));
}

void RunLoop::add(DisplayLink* link) {
    if (std::find(_links.begin(), _links.end(), link) == _links.end()) _links.push_back(link);
}

void RunLoop::remove(DisplayLink* link) {
    auto it = std::find(_links.begin(), _links.end(), link);
    if (it != _links.end()) *it = nullptr;  // compacted between refreshes
}

void RunLoop::waitForNextRefresh() {
    if (_pacing == Pacing::Simulated) return;
    double now = wallSeconds() - _realStart;
    if (_nextRefreshTime < now - 0.25) _nextRefreshTime = now;  // fell far behind: don't race
    if (_nextRefreshTime > now)
        std::this_thread::sleep_for(std::chrono::duration<double>(_nextRefreshTime - now));
    _nextRefreshTime += 1.0 / kRefreshRate;
}

int64_t RunLoop::run(int64_t maxFrames) {
    _stopRequested = false;
    int64_t frames = 0;
    while (!_stopRequested && (maxFrames < 0 || frames < maxFrames)) {
        waitForNextRefresh();
        ++_refreshes;

        // Input first, so this refresh's frame sees it.
        auto sources = _inputSources;
        for (auto& entry : sources) {
            if (!entry.second()) _stopRequested = true;
        }
        if (_stopRequested) break;

        // A link fired in this refresh may add or invalidate links: walk a snapshot.
        std::vector<DisplayLink*> due;
        for (DisplayLink* link : _links) {
            if (link && link->_loop == this && (_refreshes - link->_firstRefresh) %
                                                       std::max(1, link->_frameInterval) ==
                                                   0)
                due.push_back(link);
        }
        if (!due.empty() && maxFrames >= 0 && frames + 1 == maxFrames && _lastFrameObserver) _lastFrameObserver();
        bool fired = false;
        for (DisplayLink* link : due) {
            if (std::find(_links.begin(), _links.end(), link) != _links.end()) fired |= link->fireIfDue(_refreshes);
        }
        _links.erase(std::remove(_links.begin(), _links.end(), nullptr), _links.end());
        if (fired) {
            ++frames;
            if (_frameObserver) _frameObserver();
        }
        // No display link left: no frame can come again (the director ended and took its
        // frame clock with it), whatever input sources remain, so the program is over. A view
        // that outlives the director for a while (its last reference in the autorelease
        // pool) would otherwise keep a headless run polling for ever.
        if (_links.empty()) break;
    }
    return frames;
}

DisplayLink::DisplayLink(std::function<void()> target) : _target(std::move(target)) {}

DisplayLink::~DisplayLink() {
    invalidate();
}

void DisplayLink::addToRunLoop(RunLoop* loop) {
    if (!loop || _loop) return;
    _loop = loop;
    // Counting starts at the next refresh, so the first frame comes one interval later.
    _firstRefresh = loop->refreshes();
    loop->add(this);
}

void DisplayLink::invalidate() {
    if (!_loop) return;
    _loop->remove(this);
    _loop = nullptr;
}

bool DisplayLink::fireIfDue(int64_t refresh) {
    (void)refresh;
    if (!_loop || !_target) return false;
    // The target may stop and delete this link; run a copy so nothing of ours is touched after.
    std::function<void()> target = _target;
    target();
    return true;
}

}  // namespace stage
