#pragma once
// The audio area's notifications: observers by name, called on the main thread.
#include <functional>
#include <string>

namespace stage {
class Scheduler;
}

namespace sound {

class AudioNotifications {
public:
    static void addObserver(const std::string& name, std::function<void()> observer);
    static void removeObservers(const std::string& name);
    // Calls every observer of the name, in the order they were added. Main thread only;
    // workers post through the scheduler's performFunctionInMainThread.
    static void post(const std::string& name);
    // Posts from any thread through the main thread's scheduler (taken on the main thread).
    static void postOnMainThread(stage::Scheduler* scheduler, const std::string& name);
};

}  // namespace sound
