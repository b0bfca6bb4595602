/*
 * Keeps a flat list of owner, name and handler records, and delivers a post by scanning it for
 * equal names. Nothing here takes a lock, so adding, removing and posting must be kept to one
 * thread or serialised by the callers.
 */
#include "ComPlatfrom/PlatformNotificationCenter.h"

#include <algorithm>

namespace stage {

PlatformNotificationCenter& PlatformNotificationCenter::defaultCenter() {
    static PlatformNotificationCenter center;
    return center;
}

// Duplicates are kept: the same owner and name added twice is called twice per post.
void PlatformNotificationCenter::addObserver(const void* owner, const std::string& name, Handler handler) {
    observers_.push_back({owner, name, std::move(handler)});
}

void PlatformNotificationCenter::removeObserver(const void* owner) {
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [owner](const Observer& o) { return o.owner == owner; }),
                     observers_.end());
}

void PlatformNotificationCenter::removeObserver(const void* owner, const std::string& name) {
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [&](const Observer& o) { return o.owner == owner && o.name == name; }),
                     observers_.end());
}

size_t PlatformNotificationCenter::observerCount(const std::string& name) const {
    return static_cast<size_t>(
        std::count_if(observers_.begin(), observers_.end(), [&](const Observer& o) { return o.name == name; }));
}

void PlatformNotificationCenter::post(const std::string& name, const BridgeValue& userInfo) {
    // A copy, so a handler may add or remove observers.
    const std::vector<Observer> observers = observers_;
    // An observer removed by an earlier handler still gets this post; one added meanwhile waits
    // for the next.
    for (const Observer& o : observers)
        if (o.name == name) o.handler(userInfo);
}

}  // namespace stage
