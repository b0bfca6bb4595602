/*
 * Declares the keyboard listener, whose two callbacks share one signature. The event keeps its
 * pressed state private, so which callback runs is what tells a handler a press from a release.
 */
#pragma once

#include "stage/foundation/EventKeyboard.h"
#include "stage/foundation/EventListener.h"

#include <functional>
#include <string>

namespace stage {

class EventListenerKeyboard : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerKeyboard* create();
    ~EventListenerKeyboard() override;

    EventListenerKeyboard* clone() override;
    // At least one callback is set.
    bool checkAvailable() override;

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

protected:
    EventListenerKeyboard();
    bool init();
};

}  // namespace stage
