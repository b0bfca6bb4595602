#pragma once
// Stand-in for the phone's default notification centre, for the account platform's
// notifications: observers by name, posted synchronously on the caller's thread with a
// user-info dictionary. No queues, no sender filtering.
#include "stage/platform/linux/BridgeValue.h"

#include <functional>
#include <string>
#include <vector>

namespace stage {

class PlatformNotificationCenter {
public:
    using Handler = std::function<void(const BridgeValue& userInfo)>;

    static PlatformNotificationCenter& defaultCenter();

    // Calls handler for every later post of `name`; owner identifies it for removal.
    void addObserver(const void* owner, const std::string& name, Handler handler);
    void removeObserver(const void* owner);
    // Only the owner's observers of that name.
    void removeObserver(const void* owner, const std::string& name);
    size_t observerCount(const std::string& name) const;
    // Calls the observers of name in the order they were added.
    void post(const std::string& name, const BridgeValue& userInfo);

private:
    struct Observer {
        const void* owner;
        std::string name;
        Handler handler;
    };
    std::vector<Observer> observers_;
};

}  // namespace stage
