#include "stage/foundation/Scheduler.h"

#include "stage/foundation/SchedulerScriptHandlerEntry.h"
#include "stage/foundation/ScriptEngine.h"

#include <algorithm>
#include <utility>

namespace stage {

// ---- Timer ----

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay) {
    _elapsed = -1;
    _interval = seconds;
    _delay = delay;
    _useDelay = delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == kRepeatForever;
}

void Timer::update(float dt) {
    // The first update only starts the timer: a timer never fires in the frame it was
    // added, and that frame's time does not count.
    if (_elapsed == -1) {
        _elapsed = 0;
        _timesExecuted = 0;
        return;
    }

    if (_runForever && !_useDelay) {
        _elapsed += dt;
        if (_elapsed >= _interval) {
            trigger();
            _elapsed = 0;
        }
        return;
    }

    _elapsed += dt;
    if (_useDelay) {
        if (_elapsed >= _delay) {
            trigger();
            _elapsed -= _delay;
            _timesExecuted += 1;
            _useDelay = false;
        }
    } else if (_elapsed >= _interval) {
        trigger();
        _elapsed = 0;
        _timesExecuted += 1;
    }

    if (!_runForever && _timesExecuted > _repeat) cancel();
}

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                                           float seconds, unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger() {
    if (_target && _selector) (_target->*_selector)(_elapsed);
}

void TimerTargetSelector::cancel() {
    if (_scheduler) _scheduler->unschedule(_selector, _target);
}

bool TimerScriptHandler::initWithScriptHandler(int handler, float seconds) {
    _scriptHandler = handler;
    _elapsed = -1;
    _interval = seconds;
    return true;
}

void TimerScriptHandler::trigger() {
    if (_scriptHandler == 0) return;
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine) return;
    SchedulerScriptData data(_scriptHandler, _elapsed);
    ScriptEvent event(kScheduleEvent, &data);
    engine->sendEvent(&event);
}

// ---- Scheduler ----

Scheduler::Scheduler() {
    _scriptHandlerEntries.reserve(20);
    _functionsToPerform.reserve(30);
}

Scheduler::~Scheduler() {
    unscheduleAll();
    // Anything left behind (only when destroyed from inside its own update).
    for (auto& kv : _hashForTimers) {
        for (Timer* t : kv.second->timers) t->release();
        delete kv.second;
    }
    for (_updateList* list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        for (_listEntry* e = list->head; e;) {
            _listEntry* next = e->next;
            delete e;
            e = next;
        }
    }
}

// Per-frame updates

void Scheduler::addToIndex(_updateList* list, _listEntry* entry, void* target) {
    _updateIndexEntry& index = _hashForUpdates[target];
    index.list = list;
    index.entry = entry;
    index.target = target;
}

void Scheduler::appendIn(_updateList* list, const SchedulerFunc& callback, void* target, bool paused) {
    auto* entry = new _listEntry();
    entry->callback = callback;
    entry->target = target;
    entry->paused = paused;
    entry->prev = list->tail;
    if (list->tail) list->tail->next = entry;
    else list->head = entry;
    list->tail = entry;
    addToIndex(list, entry, target);
}

void Scheduler::priorityIn(_updateList* list, const SchedulerFunc& callback, void* target, int priority,
                           bool paused) {
    auto* entry = new _listEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;

    // Before the first entry with a strictly greater priority: equal priorities keep
    // the order in which they were scheduled.
    _listEntry* at = list->head;
    while (at && at->priority <= priority) at = at->next;
    if (at) {
        entry->next = at;
        entry->prev = at->prev;
        if (at->prev) at->prev->next = entry;
        else list->head = entry;
        at->prev = entry;
    } else {
        entry->prev = list->tail;
        if (list->tail) list->tail->next = entry;
        else list->head = entry;
        list->tail = entry;
    }
    addToIndex(list, entry, target);
}

void Scheduler::schedulePerFrame(const SchedulerFunc& callback, void* target, int priority, bool paused) {
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) {
        _listEntry* entry = found->second.entry;
        // While the lists are being walked an entry cannot move: the request only
        // revives it (it may be marked for deletion) and sets its paused flag.
        if (entry->priority == priority || _updateHashLocked) {
            entry->markedForDeletion = false;
            entry->paused = paused;
            return;
        }
        unscheduleUpdate(target);
    }

    if (priority == 0) appendIn(&_updates0List, callback, target, paused);
    else if (priority < 0) priorityIn(&_updatesNegList, callback, target, priority, paused);
    else priorityIn(&_updatesPosList, callback, target, priority, paused);
}

void Scheduler::removeUpdateFromHash(_listEntry* entry) {
    auto found = _hashForUpdates.find(entry->target);
    if (found == _hashForUpdates.end()) return;
    _updateList* list = found->second.list;
    _listEntry* e = found->second.entry;
    if (e->prev) e->prev->next = e->next;
    else list->head = e->next;
    if (e->next) e->next->prev = e->prev;
    else list->tail = e->prev;
    _hashForUpdates.erase(found);
    delete e;
}

void Scheduler::unscheduleUpdate(void* target) {
    if (!target) return;
    auto found = _hashForUpdates.find(target);
    if (found == _hashForUpdates.end()) return;
    if (_updateHashLocked) found->second.entry->markedForDeletion = true;
    else removeUpdateFromHash(found->second.entry);
}

// Timers

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, kRepeatForever, 0.0f, paused);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused) {
    if (!selector || !target) return;

    _hashSelectorEntry*& slot = _hashForTimers[target];
    if (!slot) {
        auto* element = new _hashSelectorEntry();
        element->target = target;
        element->paused = paused;
        element->prev = _timersLast;
        if (_timersLast) _timersLast->next = element;
        else _timersFirst = element;
        _timersLast = element;
        slot = element;
    }
    _hashSelectorEntry* element = slot;

    if (element->timers.capacity() == 0) {
        element->timers.reserve(10);
    } else {
        for (Timer* t : element->timers) {
            auto* timer = static_cast<TimerTargetSelector*>(t);
            if (timer->getSelector() == selector) {
                timer->setInterval(interval);
                return;
            }
        }
    }

    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    element->timers.push_back(timer);  // the array keeps the creation reference
}

void Scheduler::removeHashElement(_hashSelectorEntry* element) {
    if (element->prev) element->prev->next = element->next;
    else _timersFirst = element->next;
    if (element->next) element->next->prev = element->prev;
    else _timersLast = element->prev;
    _hashForTimers.erase(element->target);
    for (Timer* t : element->timers) t->release();
    delete element;
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    if (!selector || !target) return;
    auto found = _hashForTimers.find(target);
    if (found == _hashForTimers.end()) return;
    _hashSelectorEntry* element = found->second;

    for (size_t i = 0; i < element->timers.size(); ++i) {
        auto* timer = static_cast<TimerTargetSelector*>(element->timers[i]);
        if (timer->getSelector() != selector) continue;

        // A timer removed from inside its own update stays alive until it returns.
        if (timer == element->currentTimer && !element->currentTimerSalvaged) {
            timer->retain();
            element->currentTimerSalvaged = true;
        }
        element->timers.erase(element->timers.begin() + static_cast<std::ptrdiff_t>(i));
        timer->release();

        // Keep the running loop from skipping the timer that moved into this slot.
        if (element->timerIndex >= static_cast<int>(i)) element->timerIndex--;

        if (element->timers.empty()) {
            if (_currentTarget == element) _currentTargetSalvaged = true;
            else removeHashElement(element);
        }
        return;
    }
}

void Scheduler::unscheduleAllForTarget(void* target) {
    if (!target) return;

    auto found = _hashForTimers.find(target);
    if (found != _hashForTimers.end()) {
        _hashSelectorEntry* element = found->second;
        if (element->currentTimer && !element->currentTimerSalvaged &&
            std::find(element->timers.begin(), element->timers.end(), element->currentTimer) !=
                element->timers.end()) {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        std::vector<Timer*> timers;
        timers.swap(element->timers);
        for (Timer* t : timers) t->release();

        if (_currentTarget == element) _currentTargetSalvaged = true;
        else removeHashElement(element);
    }

    unscheduleUpdate(target);
}

void Scheduler::unscheduleAll() { unscheduleAllWithMinPriority(PRIORITY_SYSTEM); }

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    for (_hashSelectorEntry* element = _timersFirst; element;) {
        _hashSelectorEntry* next = element->next;
        unscheduleAllForTarget(element->target);
        element = next;
    }

    auto unscheduleFrom = [this, minPriority](_updateList* list) {
        for (_listEntry* entry = list->head; entry;) {
            _listEntry* next = entry->next;
            if (entry->priority >= minPriority) unscheduleUpdate(entry->target);
            entry = next;
        }
    };
    if (minPriority < 0) unscheduleFrom(&_updatesNegList);
    if (minPriority <= 0) unscheduleFrom(&_updates0List);
    unscheduleFrom(&_updatesPosList);

    // Release outside the vector: an entry's destructor calls into the script engine,
    // which might schedule again.
    Vector<SchedulerScriptHandlerEntry*> entries(std::move(_scriptHandlerEntries));
    _scriptHandlerEntries.reserve(20);
    entries.clear();
}

void Scheduler::pauseTarget(void* target) {
    auto timers = _hashForTimers.find(target);
    if (timers != _hashForTimers.end()) timers->second->paused = true;
    auto updates = _hashForUpdates.find(target);
    if (updates != _hashForUpdates.end()) updates->second.entry->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    auto timers = _hashForTimers.find(target);
    if (timers != _hashForTimers.end()) timers->second->paused = false;
    auto updates = _hashForUpdates.find(target);
    if (updates != _hashForUpdates.end()) updates->second.entry->paused = false;
}

// Script timers

unsigned int Scheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused) {
    SchedulerScriptHandlerEntry* entry =
        SchedulerScriptHandlerEntry::create(static_cast<int>(handler), interval, paused);
    if (!entry) return 0;
    _scriptHandlerEntries.pushBack(entry);
    return static_cast<unsigned int>(entry->getEntryId());
}

void Scheduler::unscheduleScriptEntry(unsigned int entryId) {
    for (ssize_t i = _scriptHandlerEntries.size() - 1; i >= 0; --i) {
        SchedulerScriptHandlerEntry* entry = _scriptHandlerEntries.at(i);
        if (static_cast<unsigned int>(entry->getEntryId()) == entryId) {
            entry->markedForDeletion();
            return;
        }
    }
}

// Other threads

void Scheduler::performFunctionInMainThread(const std::function<void()>& function) {
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(function);
}

// The frame

void Scheduler::update(float dt) {
    _updateHashLocked = true;
    if (_timeScale != 1.0f) dt *= _timeScale;

    // Per-frame updates. The successor is read before each call; nothing is unlinked
    // while the index is locked, so it stays valid.
    for (_updateList* list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        for (_listEntry* entry = list->head; entry;) {
            _listEntry* next = entry->next;
            if (!entry->paused && !entry->markedForDeletion) entry->callback(dt);
            entry = next;
        }
    }

    // Timers. The count is re-read on every step, so timers added to the running
    // target start in this pass; records appended meanwhile are reached too.
    for (_hashSelectorEntry* element = _timersFirst; element;) {
        _currentTarget = element;
        _currentTargetSalvaged = false;
        if (!element->paused) {
            for (element->timerIndex = 0; element->timerIndex < static_cast<int>(element->timers.size());
                 ++element->timerIndex) {
                element->currentTimer = element->timers[static_cast<size_t>(element->timerIndex)];
                element->currentTimerSalvaged = false;
                element->currentTimer->update(dt);
                if (element->currentTimerSalvaged) element->currentTimer->release();
                element->currentTimer = nullptr;
            }
        }
        _hashSelectorEntry* next = element->next;
        // Only drop the record if its timers were removed and none scheduled since.
        if (_currentTargetSalvaged && element->timers.empty()) removeHashElement(element);
        element = next;
    }

    // Apply the deferred removals of per-frame updates.
    for (_updateList* list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        for (_listEntry* entry = list->head; entry;) {
            _listEntry* next = entry->next;
            if (entry->markedForDeletion) removeUpdateFromHash(entry);
            entry = next;
        }
    }

    _updateHashLocked = false;
    _currentTarget = nullptr;

    // Script timers, newest first. A script may unschedule anything from its callback,
    // even clear the whole list: indexes past the current end are skipped, and the
    // running entry is held so that its timer outlives the call.
    for (ssize_t i = _scriptHandlerEntries.size() - 1; i >= 0; --i) {
        if (i >= _scriptHandlerEntries.size()) continue;
        SchedulerScriptHandlerEntry* entry = _scriptHandlerEntries.at(i);
        if (entry->isMarkedForDeletion()) {
            // Out of the list before its destructor calls into the script engine.
            entry->retain();
            _scriptHandlerEntries.erase(i);
            entry->release();
        } else if (!entry->isPaused()) {
            entry->retain();
            entry->getTimer()->update(dt);
            entry->release();
        }
    }

    // Functions posted from other threads. The lock is held only for the swap, so the
    // functions may post more; those run next frame.
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        if (!_functionsToPerform.empty()) functions.swap(_functionsToPerform);
    }
    for (const auto& function : functions) function();
}

}  // namespace stage
