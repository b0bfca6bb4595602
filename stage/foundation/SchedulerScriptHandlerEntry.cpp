/*
 * Ties a script function id to the timer that fires it: create() builds the entry, init() gives it
 * a fresh timer, and the destructor drops that timer before the base class hands the id back.
 */
#include "stage/foundation/SchedulerScriptHandlerEntry.h"

#include "stage/foundation/Scheduler.h"

#include <new>

namespace stage {

SchedulerScriptHandlerEntry* SchedulerScriptHandlerEntry::create(int handler, float interval, bool paused) {
    auto* entry = new (std::nothrow) SchedulerScriptHandlerEntry(handler);
    if (!entry) return nullptr;
    entry->init(interval, paused);
    entry->autorelease();
    return entry;
}

bool SchedulerScriptHandlerEntry::init(float interval, bool paused) {
    // Without this, a second init would leak the earlier timer.
    if (_timer) _timer->release();
    _timer = new TimerScriptHandler();
    _timer->initWithScriptHandler(_handler, interval);
    _paused = paused;
    return true;
}

SchedulerScriptHandlerEntry::~SchedulerScriptHandlerEntry() {
    if (_timer) _timer->release();
    _timer = nullptr;
}

}  // namespace stage
