#pragma once
// The account kit's main run loop: tasks posted from any thread, delayed calls that can be
// cancelled by (target, selector, argument), timers, and the ends of view animations.
// The host drives it once per frame; tests switch it to a virtual clock and advance it.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace stage::account {

class MainLoop {
public:
    static MainLoop& main();

    // Seconds on the loop's clock: virtual, or the host run loop's (real time in a window,
    // simulated 60 Hz frames headless).
    double now() const;
    // Virtual time starts at 0 and moves only through advance().
    void setVirtualTime(bool on);
    bool isVirtualTime() const { return virtual_; }
    // Virtual clock: runs everything that falls due within `seconds`, in due order, with
    // now() set to each due time, then leaves now() at the end of the span.
    void advance(double seconds);
    // Runs posted tasks and whatever is due now.
    void runPending();
    // Any thread; the task runs on the loop's thread with the next runPending or advance.
    void post(std::function<void()> task);

    // A call `delay` seconds from now, cancelled by an equal (target, selector, argument)
    // or by its target.
    void performAfterDelay(const void* target, const std::string& selector, const std::string& argument,
                           double delay, std::function<void()> call);
    void cancelPreviousPerformRequests(const void* target, const std::string& selector,
                                       const std::string& argument);
    void cancelPreviousPerformRequests(const void* target);

    // Untagged entries for the kit's own use (timers, animation ends); 0 is never an id.
    uint64_t schedule(double delay, std::function<void()> call);
    void cancel(uint64_t id);
    // Entries waiting (posted tasks included).
    size_t pendingCount() const;
    // Drops everything and goes back to real time.
    void reset();

private:
    MainLoop();
    struct Entry {
        uint64_t id;
        double due;
        const void* target;
        std::string selector;
        std::string argument;
        bool tagged;
        std::function<void()> call;
    };
    uint64_t add(double delay, const void* target, const std::string& selector, const std::string& argument,
                 bool tagged, std::function<void()> call);
    bool runNextDue(double limit);
    void runPosted();

    bool virtual_ = false;
    double virtualNow_ = 0;
    double realStart_ = 0;
    uint64_t nextId_ = 1;
    std::vector<Entry> entries_;
    mutable std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
};

// A timer on the main loop; the loop keeps it alive until it is invalidated (or, when it
// does not repeat, until it has fired).
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Tick = std::function<void(Timer&)>;
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Tick tick);
    ~Timer();
    // Ticks at once; a timer that does not repeat is then invalidated.
    void fire();
    void invalidate();
    bool isValid() const { return valid_; }
    double interval() const { return interval_; }

private:
    Timer(double interval, bool repeats, Tick tick) : interval_(interval), repeats_(repeats), tick_(std::move(tick)) {}
    void arm();
    double interval_;
    bool repeats_;
    Tick tick_;
    bool valid_ = true;
    uint64_t entry_ = 0;
};

}  // namespace stage::account
