/*
 * Declares the listener for focus changes. The widget pointers come straight from the event, which
 * does not retain them, so a callback that keeps one must see to its lifetime itself.
 */
#pragma once

#include "stage/foundation/EventListener.h"

#include <functional>
#include <string>

namespace stage {
namespace ui {
class Widget;
}

class EventListenerFocus : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerFocus* create();
    ~EventListenerFocus() override;

    EventListenerFocus* clone() override;
    // onFocusChanged is set.
    bool checkAvailable() override;

    // (widget losing focus, widget getting focus)
    std::function<void(ui::Widget*, ui::Widget*)> onFocusChanged;

protected:
    EventListenerFocus();
    bool init();
};

}  // namespace stage
