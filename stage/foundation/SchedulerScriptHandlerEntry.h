#pragma once

#include "stage/foundation/ScriptEngine.h"

namespace stage {

class TimerScriptHandler;

// A script timer: the script function id with the timer that fires it, owned by the
// scheduler's list of script timers.
class SchedulerScriptHandlerEntry : public ScriptHandlerEntry {
public:
    // Autoreleased.
    static SchedulerScriptHandlerEntry* create(int handler, float interval, bool paused);
    ~SchedulerScriptHandlerEntry() override;

    bool init(float interval, bool paused);

    TimerScriptHandler* getTimer() const { return _timer; }
    bool isPaused() const { return _paused; }
    bool isMarkedForDeletion() const { return _markedForDeletion; }
    void markedForDeletion() { _markedForDeletion = true; }

private:
    explicit SchedulerScriptHandlerEntry(int handler) : ScriptHandlerEntry(handler) {}

    TimerScriptHandler* _timer = nullptr;  // owned
    bool _paused = false;
    bool _markedForDeletion = false;
};

}  // namespace stage
