#pragma once

#include "stage/foundation/Event.h"

namespace stage {
namespace ui {
class Widget;
}

// A change of the focused widget. The widgets are not retained.
class EventFocus : public Event {
public:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);

private:
    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;

    friend class EventListenerFocus;
};

}  // namespace stage
