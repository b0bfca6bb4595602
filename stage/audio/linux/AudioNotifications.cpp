/*
 * Keeps callbacks by name in one process-wide table that has no lock, which is why a worker's post
 * is handed to the scheduler instead of reading the table itself.
 */
#include "stage/audio/linux/AudioNotifications.h"

#include "stage/foundation/Scheduler.h"

#include <map>
#include <vector>

namespace sound {

namespace {
std::map<std::string, std::vector<std::function<void()>>>& audioObserverTable() {
    static std::map<std::string, std::vector<std::function<void()>>> table;
    return table;
}
}  // namespace

void AudioNotifications::addObserver(const std::string& name, std::function<void()> observer) {
    // An empty std::function is dropped here because calling one in post() would throw
    // std::bad_function_call.
    if (observer) audioObserverTable()[name].push_back(std::move(observer));
}

void AudioNotifications::removeObservers(const std::string& name) { audioObserverTable().erase(name); }

void AudioNotifications::post(const std::string& name) {
    auto it = audioObserverTable().find(name);
    if (it == audioObserverTable().end()) return;
    // A copy: observers may add or remove observers while they run.
    const std::vector<std::function<void()>> observers = it->second;
    for (const auto& observer : observers) observer();
}

void AudioNotifications::postOnMainThread(stage::Scheduler* scheduler, const std::string& name) {
    // The name is captured by value, since the caller's string may be gone by the time the main
    // thread runs this.
    if (scheduler) scheduler->performFunctionInMainThread([name] { post(name); });
}

}  // namespace sound
