#pragma once

#include "stage/foundation/EventListener.h"

#include <functional>
#include <string>

namespace stage {

class EventCustom;

// Listens to the custom events of one name (its listener id).
class EventListenerCustom : public EventListener {
public:
    using Callback = std::function<void(EventCustom*)>;

    static EventListenerCustom* create(const std::string& eventName, const Callback& callback);
    ~EventListenerCustom() override;

    EventListenerCustom* clone() override;
    // The callback given at creation is set.
    bool checkAvailable() override;

protected:
    EventListenerCustom();
    bool init(const ListenerID& listenerId, const Callback& callback);

    Callback _onCustomEvent;
};

}  // namespace stage
