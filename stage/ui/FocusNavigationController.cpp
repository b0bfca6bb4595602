/*
 * Moves the widget focus in answer to direction keys. Switching navigation on registers a keyboard
 * listener with the director's event dispatcher, and each key press then asks the current widget
 * for its neighbour and stores the answer as the next starting point. Focus callbacks run inside
 * that search and may delete this controller, so the key handler checks the shared Widget pointer
 * and a serial number before it touches its own fields again.
 */
#include "stage/ui/FocusNavigationController.h"

#include "stage/foundation/EventListenerKeyboard.h"
#include "stage/foundation/Macros.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"

namespace stage::ui {

namespace {
// Counts up and is not reset, so controllers created one after another get 1, 2, 3 and so on.
unsigned s_nextSerial = 0;
}

Widget::FocusNavigationController::FocusNavigationController() : _serial(++s_nextSerial) {}

Widget::FocusNavigationController::~FocusNavigationController() { removeKeyboardEventListener(); }

void Widget::FocusNavigationController::enableFocusNavigation(bool flag) {
    if (_enableFocusNavigation == flag) return;
    _enableFocusNavigation = flag;
    if (flag) {
        addKeyboardEventListener();
    } else {
        removeKeyboardEventListener();
    }
}

void Widget::FocusNavigationController::onKeypadKeyPressed(EventKeyboard::KeyCode keyCode, Event*) {
    if (!_enableFocusNavigation || !_firstFocusedWidget) return;
    FocusDirection direction;
    switch (keyCode) {
        case EventKeyboard::KeyCode::KEY_DPAD_LEFT: direction = FocusDirection::LEFT; break;
        case EventKeyboard::KeyCode::KEY_DPAD_RIGHT: direction = FocusDirection::RIGHT; break;
        case EventKeyboard::KeyCode::KEY_DPAD_UP: direction = FocusDirection::UP; break;
        case EventKeyboard::KeyCode::KEY_DPAD_DOWN: direction = FocusDirection::DOWN; break;
        default: return;
    }
    // Copied to the stack because the member cannot be read once the search below has deleted this
    // object.
    const unsigned serial = _serial;
    Widget* next = _firstFocusedWidget->findNextFocusedWidget(direction, _firstFocusedWidget);
    // A focus callback may have switched navigation off (deleting this controller) or
    // destroyed the focused widget (which deletes it too).
    if (!Widget::_focusNavigationController || Widget::_focusNavigationController->_serial != serial) return;
    _firstFocusedWidget = next;
}

void Widget::FocusNavigationController::addKeyboardEventListener() {
    if (_keyboardListener) return;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (!dispatcher) return;
    _keyboardListener = EventListenerKeyboard::create();
    // Both this and the dispatcher are retained here and released in removeKeyboardEventListener,
    // which needs them alive for the removal call.
    _keyboardListener->retain();
    // The lambda holds a bare pointer to this controller, so the listener has to be removed before
    // the controller goes; the destructor does that.
    _keyboardListener->onKeyPressed = [this](EventKeyboard::KeyCode keyCode, Event* event) {
        onKeypadKeyPressed(keyCode, event);
    };
    _keyboardDispatcher = dispatcher;
    _keyboardDispatcher->retain();
    _keyboardDispatcher->addEventListenerWithFixedPriority(_keyboardListener, _keyboardEventPriority);
}

void Widget::FocusNavigationController::removeKeyboardEventListener() {
    if (!_keyboardListener) return;
    _keyboardDispatcher->removeEventListener(_keyboardListener);
    STAGE_SAFE_RELEASE_NULL(_keyboardListener);
    STAGE_SAFE_RELEASE_NULL(_keyboardDispatcher);
}

}  // namespace stage::ui
