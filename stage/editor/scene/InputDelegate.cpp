/*
 * Turns input on and off by adding listeners to the director's event dispatcher and removing them.
 * Each listener's lambdas forward events to the delegate's virtual handlers. Touch mode and
 * priority are read only when a touch listener is registered, so changing either one while touches
 * are on registers a new listener.
 */
#include "stage/editor/scene/InputDelegate.h"

#include "stage/foundation/EventListenerAcceleration.h"
#include "stage/foundation/EventListenerKeyboard.h"
#include "stage/foundation/EventListenerTouchAllAtOnce.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/platform/Device.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"

namespace editor {

namespace {

stage::EventDispatcher* inputDispatcher() { return stage::Director::getInstance()->getEventDispatcher(); }

// Removes a registered listener and forgets it.
void dropInputListener(stage::EventListener*& listener) {
    // Takes the pointer by reference so that the caller's member is cleared too. The delegate
    // retains no listener itself, so the pointer must not be used after removal.
    if (listener == nullptr) return;
    inputDispatcher()->removeEventListener(listener);
    listener = nullptr;
}

}  // namespace

// The lambdas capture this, so a listener left registered would call into a destroyed delegate.
InputDelegate::~InputDelegate() {
    dropInputListener(_touchListener);
    dropInputListener(_keyboardListener);
    dropInputListener(_accelerometerListener);
    stage::Device::setAccelerometerEnabled(false);
}

void InputDelegate::setTouchEnabled(bool enabled) {
    // Repeating the current state does nothing, which keeps a second listener from being
    // registered over the first.
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    if (!enabled) {
        dropInputListener(_touchListener);
        return;
    }
    // One-by-one handlers get a single touch and onTouchBegan answers whether it is claimed; the
    // other mode passes whole groups and returns nothing.
    if (_touchMode == stage::Touch::DispatchMode::ONE_BY_ONE) {
        auto* listener = stage::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](stage::Touch* t, stage::Event* e) { return onTouchBegan(t, e); };
        listener->onTouchMoved = [this](stage::Touch* t, stage::Event* e) { onTouchMoved(t, e); };
        listener->onTouchEnded = [this](stage::Touch* t, stage::Event* e) { onTouchEnded(t, e); };
        listener->onTouchCancelled = [this](stage::Touch* t, stage::Event* e) { onTouchCancelled(t, e); };
        _touchListener = listener;
    } else {
        auto* listener = stage::EventListenerTouchAllAtOnce::create();
        using Touches = std::vector<stage::Touch*>;
        listener->onTouchesBegan = [this](const Touches& t, stage::Event* e) { onTouchesBegan(t, e); };
        listener->onTouchesMoved = [this](const Touches& t, stage::Event* e) { onTouchesMoved(t, e); };
        listener->onTouchesEnded = [this](const Touches& t, stage::Event* e) { onTouchesEnded(t, e); };
        listener->onTouchesCancelled = [this](const Touches& t, stage::Event* e) { onTouchesCancelled(t, e); };
        _touchListener = listener;
    }
    inputDispatcher()->addEventListenerWithFixedPriority(_touchListener, _touchPriority);
}

void InputDelegate::reregisterTouches() {
    if (!_touchEnabled) return;
    // Off and then on, because setTouchEnabled(true) alone would return at once while touches are
    // enabled. An override of setTouchEnabled sees both calls.
    setTouchEnabled(false);
    setTouchEnabled(true);
}

void InputDelegate::setTouchMode(stage::Touch::DispatchMode mode) {
    if (mode == _touchMode) return;
    _touchMode = mode;
    // While touches are off the mode is only stored, and the next setTouchEnabled(true) picks it
    // up.
    reregisterTouches();
}

void InputDelegate::setTouchPriority(int priority) {
    if (priority == _touchPriority) return;
    _touchPriority = priority;
    reregisterTouches();
}

void InputDelegate::setAccelerometerEnabled(bool enabled) {
    if (enabled == _accelerometerEnabled) return;
    _accelerometerEnabled = enabled;
    dropInputListener(_accelerometerListener);
    // The device sensor is switched along with the listener, in both directions; the keyboard has
    // no such step.
    stage::Device::setAccelerometerEnabled(enabled);
    if (!enabled) return;
    _accelerometerListener = stage::EventListenerAcceleration::create(
        [this](stage::Acceleration* a, stage::Event* e) { onAcceleration(a, e); });
    // The priority is always -1 here and for the keyboard; setTouchPriority affects touches only.
    inputDispatcher()->addEventListenerWithFixedPriority(_accelerometerListener, -1);
}

void InputDelegate::setKeypadEnabled(bool enabled) {
    if (enabled == _keypadEnabled) return;
    _keypadEnabled = enabled;
    // When switching on, the pointer is already null and this does nothing; when switching off, it
    // ends the registration.
    dropInputListener(_keyboardListener);
    if (!enabled) return;
    auto* listener = stage::EventListenerKeyboard::create();
    listener->onKeyPressed = [this](stage::EventKeyboard::KeyCode k, stage::Event* e) { onKeyPressed(k, e); };
    listener->onKeyReleased = [this](stage::EventKeyboard::KeyCode k, stage::Event* e) { onKeyReleased(k, e); };
    _keyboardListener = listener;
    inputDispatcher()->addEventListenerWithFixedPriority(_keyboardListener, -1);
}

}  // namespace editor
