#pragma once

#include "stage/foundation/EventListener.h"

#include <functional>
#include <string>
#include <vector>

namespace stage {

class Touch;

// Sees every touch of a phase at once, less those swallowed by one-by-one listeners.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static const std::string LISTENER_ID;

    using TouchesCallback = std::function<void(const std::vector<Touch*>&, Event*)>;

    static EventListenerTouchAllAtOnce* create();
    ~EventListenerTouchAllAtOnce() override;

    EventListenerTouchAllAtOnce* clone() override;
    // At least one of the four callbacks is set.
    bool checkAvailable() override;

    TouchesCallback onTouchesBegan;
    TouchesCallback onTouchesMoved;
    TouchesCallback onTouchesEnded;
    TouchesCallback onTouchesCancelled;

protected:
    EventListenerTouchAllAtOnce();
    bool init();
};

}  // namespace stage
