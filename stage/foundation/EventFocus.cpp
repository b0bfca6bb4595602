/*
 * Builds a FOCUS event; the widget losing focus is passed first.
 */
#include "stage/foundation/EventFocus.h"

namespace stage {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus) {}

}  // namespace stage
