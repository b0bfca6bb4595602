#pragma once

#include "stage/foundation/EventKeyboard.h"
#include "stage/ui/Widget.h"

namespace stage {
class Event;
class EventDispatcher;
class EventListenerKeyboard;
}  // namespace stage

namespace stage::ui {

// Moves the focus with the direction keys (codes 156 to 159: left, right, up, down). There
// is at most one, owned by Widget (enableDpadNavigation creates and deletes it). Its key
// listener has the fixed priority 1 in the director's event dispatcher.
class Widget::FocusNavigationController {
public:
    FocusNavigationController();
    // Removes the key listener.
    ~FocusNavigationController();
    FocusNavigationController(const FocusNavigationController&) = delete;
    FocusNavigationController& operator=(const FocusNavigationController&) = delete;

    // Adds (true) or removes (false) the key listener; nothing when the flag is unchanged.
    void enableFocusNavigation(bool flag);
    // Asks the first focused widget for the next one in the key's direction; other keys,
    // navigation off or no first focused widget: nothing.
    void onKeypadKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    // The widget the next key press moves from, or null. Not retained.
    Widget* getFirstFocusedWidget() const { return _firstFocusedWidget; }
    void setFirstFocusedWidget(Widget* widget) { _firstFocusedWidget = widget; }

protected:
    void addKeyboardEventListener();
    void removeKeyboardEventListener();

private:
    // Retained with the dispatcher it went to, so that removal never reaches a dispatcher
    // the director has since replaced.
    EventListenerKeyboard* _keyboardListener = nullptr;
    EventDispatcher* _keyboardDispatcher = nullptr;
    Widget* _firstFocusedWidget = nullptr;
    bool _enableFocusNavigation = false;
    const int _keyboardEventPriority = 1;
    // Tells this controller from a later one at the same address after a key press whose
    // callbacks switched navigation off.
    unsigned _serial;
};

}  // namespace stage::ui
