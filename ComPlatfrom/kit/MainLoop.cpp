/*
 * Runs deferred work on whichever thread calls advance() or runPending(): delayed calls wait in
 * entries_, tasks from other threads in posted_. Both runners empty the posted queue first, then
 * run due entries one at a time, with a round of posted tasks after each. Only posted_ is guarded
 * by the mutex; entries, ids and the clock are used without a lock, so other threads must come in
 * through post(). Timers sit on top, holding one untagged entry at a time and arming a new one for
 * each repeat.
 */
#include "ComPlatfrom/kit/MainLoop.h"

#include "stage/platform/linux/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace stage::account {

namespace {
// The host's clock: wall-clock time in a window, the simulated 60 Hz clock headless.
double monotonicSeconds() { return RunLoop::main()->now(); }
}  // namespace

MainLoop& MainLoop::main() {
    // Never destroyed: the passport requests' workers post to it until the end of the
    // transfer workers at the program's exit, which may come after the static objects made
    // since the transfer library started have gone.
    static MainLoop* loop = new MainLoop();
    return *loop;
}

MainLoop::MainLoop() : realStart_(monotonicSeconds()) {}

double MainLoop::now() const { return virtual_ ? virtualNow_ : monotonicSeconds() - realStart_; }

void MainLoop::setVirtualTime(bool on) {
    if (on == virtual_) return;
    // Read before the switch so that leaving virtual time does not make now() jump: with 12
    // virtual seconds and the host clock at 50, realStart_ becomes 38 and now() still gives 12.
    const double current = now();
    virtual_ = on;
    if (on)
        virtualNow_ = 0;
    else
        realStart_ = monotonicSeconds() - current;
}

uint64_t MainLoop::add(double delay, const void* target, const std::string& selector, const std::string& argument,
                       bool tagged, std::function<void()> call) {
    // A NaN due time would fail every comparison in runNextDue() and an infinite one would never
    // come, so either entry would stay queued for good; both become "due now", as does a negative
    // delay.
    if (!std::isfinite(delay) || delay < 0) delay = 0;
    const uint64_t id = nextId_++;
    entries_.push_back(Entry{id, now() + delay, target, selector, argument, tagged, std::move(call)});
    return id;
}

void MainLoop::performAfterDelay(const void* target, const std::string& selector, const std::string& argument,
                                 double delay, std::function<void()> call) {
    add(delay, target, selector, argument, true, std::move(call));
}

void MainLoop::cancelPreviousPerformRequests(const void* target, const std::string& selector,
                                             const std::string& argument) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) {
                                      // The tagged test keeps schedule()'s entries out of reach:
                                      // they carry a null target and empty strings, which a
                                      // request with a null target could otherwise match.
                                      return e.tagged && e.target == target && e.selector == selector &&
                                             e.argument == argument;
                                  }),
                   entries_.end());
}

void MainLoop::cancelPreviousPerformRequests(const void* target) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.tagged && e.target == target; }),
                   entries_.end());
}

uint64_t MainLoop::schedule(double delay, std::function<void()> call) {
    return add(delay, nullptr, std::string(), std::string(), false, std::move(call));
}

void MainLoop::cancel(uint64_t id) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; }),
                   entries_.end());
}

size_t MainLoop::pendingCount() const {
    std::lock_guard<std::mutex> lock(postedMutex_);
    return entries_.size() + posted_.size();
}

void MainLoop::post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(postedMutex_);
    posted_.push_back(std::move(task));
}

void MainLoop::runPosted() {
    // Tasks posted by these tasks wait for the next round, so a task that reposts itself
    // cannot hold the loop.
    std::vector<std::function<void()>> tasks;
    {
        // Held for the swap only. The tasks run unlocked because they may call post(), which takes
        // this same non-recursive mutex.
        std::lock_guard<std::mutex> lock(postedMutex_);
        tasks.swap(posted_);
    }
    for (auto& task : tasks) task();
}

// Runs the earliest entry due at or before `limit` (ties in order of scheduling).
bool MainLoop::runNextDue(double limit) {
    // The vector is in no due order, so each call scans all of it. Ids only grow, so the lower id
    // among equal due times was scheduled first.
    auto next = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->due <= limit && (next == entries_.end() || it->due < next->due ||
                                 (it->due == next->due && it->id < next->id)))
            next = it;
    if (next == entries_.end()) return false;
    // Taken out of the vector before it runs: the call may schedule or cancel, which moves or
    // erases elements and would invalidate a reference into entries_.
    Entry entry = std::move(*next);
    entries_.erase(next);
    // The virtual clock steps forward to the due time, so delays added inside the call count from
    // there. An overdue entry does not turn it back.
    if (virtual_ && entry.due > virtualNow_) virtualNow_ = entry.due;
    entry.call();
    return true;
}

void MainLoop::advance(double seconds) {
    // On the real clock, or for a negative or non-finite span, no time is skipped and only what is
    // already due runs.
    if (!virtual_ || !std::isfinite(seconds) || seconds < 0) {
        runPending();
        return;
    }
    // Fixed before anything runs, since the entries move virtualNow_. From 10, advance(1) ends at
    // 11, and a repeating 0.25 s timer armed at 10 ticks at 10.25, 10.5, 10.75 and 11.
    const double end = virtualNow_ + seconds;
    runPosted();
    while (runNextDue(end)) runPosted();
    virtualNow_ = end;
    // Picks up tasks posted during the last round of posted tasks, and calls they make due at the
    // end time.
    runPending();
}

void MainLoop::runPending() {
    runPosted();
    // Read after the posted tasks, so a zero-delay call they schedule runs in this same pass.
    // Entries due later than this reading wait for the next one.
    const double limit = now();
    while (runNextDue(limit)) runPosted();
}

// nextId_ is left alone, so an id handed out before the reset cannot cancel an entry made after
// it.
void MainLoop::reset() {
    entries_.clear();
    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        posted_.clear();
    }
    virtual_ = false;
    virtualNow_ = 0;
    realStart_ = monotonicSeconds();
}

// ---- Timer ----

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Tick tick) {
    // A repeating timer of no interval would spin the loop.
    if (!std::isfinite(interval) || interval < 0.0001) interval = 0.0001;
    std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(tick)));
    // Not done in the constructor, because shared_from_this() needs a shared_ptr that already owns
    // the timer.
    timer->arm();
    return timer;
}

Timer::~Timer() = default;

// The entry's lambda holds a shared_ptr to the timer, which is how the loop keeps it alive between
// ticks.
void Timer::arm() {
    std::shared_ptr<Timer> self = shared_from_this();
    entry_ = MainLoop::main().schedule(interval_, [self]() {
        // This entry has already left the queue, so its id must not be cancelled later.
        self->entry_ = 0;
        if (!self->valid_) return;
        // Armed before the tick so that invalidate() inside the tick can cancel the next entry.
        // The next due time counts from now(): a 1 s timer run late at 1.02 is next due at 2.02.
        if (self->repeats_) self->arm();
        // A copy, because invalidate() clears tick_ and may be called while the tick is running.
        Tick tick = self->tick_;
        if (tick) tick(*self);
        if (!self->repeats_) self->invalidate();
    });
}

void Timer::fire() {
    if (!valid_) return;
    // If the tick invalidates the timer, the queued entry goes, and that may hold the last other
    // reference. A repeating timer's queued entry is otherwise untouched by fire().
    std::shared_ptr<Timer> keep = shared_from_this();
    Tick tick = tick_;
    if (tick) tick(*this);
    if (!repeats_) invalidate();
}

void Timer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    // This drops the loop's reference while members are still to be written, so the caller must
    // hold one of its own.
    if (entry_ != 0) MainLoop::main().cancel(entry_);
    entry_ = 0;
    // Releases whatever the tick captured, including a reference back to this timer.
    tick_ = nullptr;
}

}  // namespace stage::account
