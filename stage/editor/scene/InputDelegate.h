#pragma once

#include <vector>

#include "stage/foundation/EventKeyboard.h"
#include "stage/foundation/Touch.h"

namespace stage {
class Acceleration;
class Event;
class EventListener;
class __Set;
}  // namespace stage

namespace editor {

// Switches touch, keyboard and accelerometer input on request and routes it to handlers
// that a derived class overrides; every registration ends with the delegate.
class InputDelegate {
public:
    virtual ~InputDelegate();

    virtual bool isTouchEnabled() const { return _touchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isKeypadEnabled() const { return _keypadEnabled; }
    virtual void setKeypadEnabled(bool enabled);
    virtual void setTouchMode(stage::Touch::DispatchMode mode);
    virtual stage::Touch::DispatchMode getTouchMode() const { return _touchMode; }
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const { return _touchPriority; }

    // Entry points of the previous input system; the delegate never calls them.
    virtual void didAccelerate(stage::Acceleration* acceleration) {}
    virtual bool stTouchBegan(stage::Touch* touch, stage::Event* event) { return false; }
    virtual void stTouchMoved(stage::Touch* touch, stage::Event* event) {}
    virtual void stTouchEnded(stage::Touch* touch, stage::Event* event) {}
    virtual void stTouchCancelled(stage::Touch* touch, stage::Event* event) {}
    virtual void stTouchesBegan(stage::__Set* touches, stage::Event* event) {}
    virtual void stTouchesMoved(stage::__Set* touches, stage::Event* event) {}
    virtual void stTouchesEnded(stage::__Set* touches, stage::Event* event) {}
    virtual void stTouchesCancelled(stage::__Set* touches, stage::Event* event) {}

    virtual void onAcceleration(stage::Acceleration* acceleration, stage::Event* event) {}
    virtual void onKeyPressed(stage::EventKeyboard::KeyCode keyCode, stage::Event* event) {}
    virtual void onKeyReleased(stage::EventKeyboard::KeyCode keyCode, stage::Event* event) {}
    // One by one: the default claims (and so swallows) every touch.
    virtual bool onTouchBegan(stage::Touch* touch, stage::Event* event) { return true; }
    virtual void onTouchMoved(stage::Touch* touch, stage::Event* event) {}
    virtual void onTouchEnded(stage::Touch* touch, stage::Event* event) {}
    virtual void onTouchCancelled(stage::Touch* touch, stage::Event* event) {}
    virtual void onTouchesBegan(const std::vector<stage::Touch*>& touches, stage::Event* event) {}
    virtual void onTouchesMoved(const std::vector<stage::Touch*>& touches, stage::Event* event) {}
    virtual void onTouchesEnded(const std::vector<stage::Touch*>& touches, stage::Event* event) {}
    virtual void onTouchesCancelled(const std::vector<stage::Touch*>& touches, stage::Event* event) {}

protected:
    InputDelegate() = default;

private:
    // A new touch listener with the current mode and priority, when touches are on.
    void reregisterTouches();

    bool _touchEnabled = false;
    stage::EventListener* _touchListener = nullptr;
    bool _accelerometerEnabled = false;
    stage::EventListener* _accelerometerListener = nullptr;
    bool _keypadEnabled = false;
    stage::EventListener* _keyboardListener = nullptr;
    int _touchPriority = -1;
    stage::Touch::DispatchMode _touchMode = stage::Touch::DispatchMode::ALL_AT_ONCE;
};

}  // namespace editor
