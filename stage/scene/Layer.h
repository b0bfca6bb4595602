#pragma once

#include "stage/foundation/EventKeyboard.h"
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/Touch.h"
#include "stage/scene/Node.h"

#include <string>
#include <vector>

namespace stage {

class Acceleration;
class Event;
class EventListener;
class EventListenerAcceleration;
class EventListenerKeyboard;
class __Set;

// A window-sized node that can switch on touch, keyboard and accelerometer input for
// itself. Each switch registers a listener at the layer's scene-graph priority (so it
// pauses and resumes with the layer) and routes the input to the overridable on...
// handlers; for a script-driven layer those forward the input to the script engine.
// A layer is positioned by its lower-left corner.
class Layer : public Node {
public:
    // A window-sized layer, autoreleased; null when init() fails.
    static Layer* create();

    Layer();
    ~Layer() override;

    // Takes the director's window size.
    bool init() override;
    // "<Layer | Tag = %d>"
    std::string getDescription() const override;

    // ---- entry points of the previous input system; nothing calls them ----
    virtual bool stTouchBegan(Touch* touch, Event* event);
    virtual void stTouchMoved(Touch* touch, Event* event);
    virtual void stTouchEnded(Touch* touch, Event* event);
    virtual void stTouchCancelled(Touch* touch, Event* event);
    virtual void stTouchesBegan(__Set* touches, Event* event);
    virtual void stTouchesMoved(__Set* touches, Event* event);
    virtual void stTouchesEnded(__Set* touches, Event* event);
    virtual void stTouchesCancelled(__Set* touches, Event* event);

    // ---- touch handlers ----
    // One by one: true claims the touch. A Lua-driven layer claims it when its script
    // handler returns non-zero; any other layer claims every touch.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // All at once.
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    // Previous input system; nothing calls it.
    virtual void didAccelerate(Acceleration* acceleration);
    // A script-driven layer passes the reading on to its script.
    virtual void onAcceleration(Acceleration* acceleration, Event* event);

    // Previous input system; does nothing.
    virtual void registerWithTouchDispatcher();

    // Changing the mode or the swallowing while touch is on replaces the listener.
    virtual void setTouchMode(Touch::DispatchMode mode);
    virtual Touch::DispatchMode getTouchMode() const { return _touchMode; }
    // Whether a one-by-one layer keeps the touches it claims from the listeners below.
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }

    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    // Also switches the device's accelerometer.
    virtual void setAccelerometerEnabled(bool enabled);
    // Seconds between readings; only while the accelerometer is on and the layer runs.
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);
    // Previous input system; nothing calls them.
    virtual void keyPressed(int keyCode);
    virtual void keyReleased(int keyCode);
    // Nothing by default.
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    // A script-driven layer sends the key to its script.
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);
    // The keyboard switch under its older name.
    virtual bool isKeypadEnabled() const { return isKeyboardEnabled(); }
    virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }
    // Previous input system; nothing calls them.
    virtual void keyBackClicked();
    virtual void keyMenuClicked();

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }

    // Script touch events of a Lua-driven layer; the engine's result, 0 for any other layer.
    int executeScriptTouchHandler(EventTouch::EventCode eventCode, Touch* touch, Event* event);
    int executeScriptTouchesHandler(EventTouch::EventCode eventCode, const std::vector<Touch*>& touches,
                                    Event* event);

    // The registered listeners, null while the matching switch is off.
    EventListener* getTouchListener() const { return _touchListener; }
    EventListenerKeyboard* getKeyboardListener() const { return _keyboardListener; }
    EventListenerAcceleration* getAccelerationListener() const { return _accelerationListener; }

protected:
    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    // Held (retained) while the switch is on: the dispatcher can drop a node's listeners
    // behind the layer's back (removeEventListenersForTarget, removeAllEventListeners),
    // and switching off must not touch a freed listener then.
    EventListener* _touchListener = nullptr;
    EventListenerKeyboard* _keyboardListener = nullptr;
    EventListenerAcceleration* _accelerationListener = nullptr;
    Touch::DispatchMode _touchMode = Touch::DispatchMode::ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

}  // namespace stage
