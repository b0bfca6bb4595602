#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/SchedulerScriptHandlerEntry.h"
#include "stage/foundation/Vector.h"

#include <climits>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace stage {

class Scheduler;

// A timer with this repeat count never stops by itself.
constexpr unsigned int kRepeatForever = 4294967294u;

// A member function of a Ref subclass taking the elapsed seconds.
using SEL_SCHEDULE = void (Ref::*)(float);
#define STAGE_SCHEDULE_SELECTOR(_SELECTOR) static_cast<stage::SEL_SCHEDULE>(&_SELECTOR)

// A per-frame callback; receives the frame's delta time (already time-scaled).
using SchedulerFunc = std::function<void(float)>;

// Fires trigger() per its interval, delay and repeat count as update() feeds it time.
class Timer : public Ref {
public:
    ~Timer() override = default;

    // The timer fires repeat + 1 times (forever with kRepeatForever), the first time
    // after `delay` seconds when delay > 0, then every `seconds`.
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }
    // -1 until the first update has started the timer.
    float getElapsed() const { return _elapsed; }
    unsigned int getTimesExecuted() const { return _timesExecuted; }

    virtual void trigger() = 0;
    virtual void cancel() = 0;

    void update(float dt);

protected:
    Timer() = default;

    Scheduler* _scheduler = nullptr;  // not retained
    float _elapsed = -1;
    bool _runForever = false;
    bool _useDelay = false;
    unsigned int _timesExecuted = 0;
    unsigned int _repeat = 0;
    float _delay = 0;
    float _interval = 0;
};

// Calls a member function of a target; cancelling unschedules it.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector() = default;

    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                          unsigned int repeat, float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    void trigger() override;
    void cancel() override;

private:
    Ref* _target = nullptr;  // not retained
    SEL_SCHEDULE _selector = nullptr;
};

// Sends a schedule event for a script function id. Cancelling does nothing: a script
// timer fires every interval until its entry is unscheduled.
class TimerScriptHandler : public Timer {
public:
    TimerScriptHandler() = default;

    bool initWithScriptHandler(int handler, float seconds);
    int getScriptHandler() const { return _scriptHandler; }

    void trigger() override;
    void cancel() override {}

private:
    int _scriptHandler = 0;
};

// One target's per-frame update, linked into one of the three priority lists.
struct _listEntry {
    _listEntry* prev = nullptr;
    _listEntry* next = nullptr;
    SchedulerFunc callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    bool markedForDeletion = false;
};

struct _updateList {
    _listEntry* head = nullptr;
    _listEntry* tail = nullptr;
};

struct _updateIndexEntry {
    _updateList* list = nullptr;
    _listEntry* entry = nullptr;
    void* target = nullptr;
};

// One target's timers. The records form a list in the order targets were first added.
struct _hashSelectorEntry {
    std::vector<Timer*> timers;  // holds one reference on each
    void* target = nullptr;
    int timerIndex = 0;           // the timer being run
    Timer* currentTimer = nullptr;
    bool currentTimerSalvaged = false;  // removed while running; an extra reference holds it
    bool paused = false;
    _hashSelectorEntry* prev = nullptr;
    _hashSelectorEntry* next = nullptr;
};

// The engine's clock. Each update runs, in order: per-frame updates by ascending
// priority, target timers, script timers, then functions posted from other threads.
// Targets are plain addresses and are never retained. Everything except
// performFunctionInMainThread is main-thread only. Callbacks may schedule and
// unschedule freely; removals during a walk are deferred.
class Scheduler : public Ref {
public:
    static constexpr int PRIORITY_SYSTEM = INT_MIN;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    // Any value is accepted; 0 freezes every callback's time.
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    void update(float dt);

    // Timers. Scheduling a selector the target already has only changes its interval;
    // `paused` applies only to a target that has no timers yet.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                  bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unschedule(SEL_SCHEDULE selector, Ref* target);

    // Calls target->update(dt) every frame. Lower priorities run first.
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    // Adds a per-frame update. When the target has one already, another priority replaces
    // it; the same priority, or any request made while update() runs, only revives the
    // existing entry and sets its paused flag (callback and priority stay).
    void schedulePerFrame(const SchedulerFunc& callback, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);

    // Timers and per-frame update of one target.
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    // Every timer, every script timer, and the per-frame updates with priority >= minimum.
    void unscheduleAllWithMinPriority(int minPriority);

    void pauseTarget(void* target);
    void resumeTarget(void* target);

    // Script timers: the returned id identifies the entry for unscheduleScriptEntry.
    unsigned int scheduleScriptFunc(unsigned int handler, float interval, bool paused);
    // Marks the entry; it is dropped when the next update reaches it.
    void unscheduleScriptEntry(unsigned int entryId);

    // Any thread: `function` runs on the main thread at the end of the next update.
    void performFunctionInMainThread(const std::function<void()>& function);

private:
    void removeHashElement(_hashSelectorEntry* element);
    void removeUpdateFromHash(_listEntry* entry);
    void priorityIn(_updateList* list, const SchedulerFunc& callback, void* target, int priority,
                    bool paused);
    void appendIn(_updateList* list, const SchedulerFunc& callback, void* target, bool paused);
    void addToIndex(_updateList* list, _listEntry* entry, void* target);

    float _timeScale = 1.0f;

    _updateList _updatesNegList;
    _updateList _updates0List;
    _updateList _updatesPosList;
    std::unordered_map<void*, _updateIndexEntry> _hashForUpdates;

    std::unordered_map<void*, _hashSelectorEntry*> _hashForTimers;
    _hashSelectorEntry* _timersFirst = nullptr;
    _hashSelectorEntry* _timersLast = nullptr;
    _hashSelectorEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;

    Vector<SchedulerScriptHandlerEntry*> _scriptHandlerEntries;

    std::vector<std::function<void()>> _functionsToPerform;
    std::mutex _performMutex;
};

}  // namespace stage
