/*
 * Turns input switches into event listeners. Switching one on builds a listener whose callbacks
 * call the layer's virtual on... handlers, retains it and gives it to the event dispatcher with
 * the layer as its node; switching off undoes both. The default handlers wrap the input in a
 * ScriptEvent for the script engine if the layer has a matching script type: touches go out for
 * Lua only, key releases and accelerometer readings for any type but kScriptTypeNone. Each switch
 * pairs a flag with a listener pointer, and the two must change together.
 */
#include "stage/scene/Layer.h"

#include "stage/foundation/Acceleration.h"
#include "stage/foundation/EventListenerAcceleration.h"
#include "stage/foundation/EventListenerKeyboard.h"
#include "stage/foundation/EventListenerTouchAllAtOnce.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/foundation/Macros.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/foundation/StringUtils.h"
#include "stage/platform/Device.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"

#include <new>

namespace stage {

namespace {

ScriptEngineProtocol* scriptEngine() { return ScriptEngineManager::getInstance()->getScriptEngine(); }

}  // namespace

Layer* Layer::create() {
    auto* layer = new (std::nothrow) Layer();
    // Layer::init() returns true here, so null comes back only when the nothrow allocation fails;
    // deleting that null pointer below is harmless.
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

Layer::Layer() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

// Node's destructor takes the listeners out of the dispatcher; the layer lets go of its
// own references first.
Layer::~Layer() {
    STAGE_SAFE_RELEASE_NULL(_touchListener);
    STAGE_SAFE_RELEASE_NULL(_keyboardListener);
    STAGE_SAFE_RELEASE_NULL(_accelerationListener);
}

bool Layer::init() {
    // The call is virtual, so a LayerColor sizes its corners here as well.
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Layer::getDescription() const { return StringUtils::format("<Layer | Tag = %d>", _tag); }

// ---- previous input system ----

bool Layer::stTouchBegan(Touch*, Event*) { return false; }
void Layer::stTouchMoved(Touch*, Event*) {}
void Layer::stTouchEnded(Touch*, Event*) {}
void Layer::stTouchCancelled(Touch*, Event*) {}
void Layer::stTouchesBegan(__Set*, Event*) {}
void Layer::stTouchesMoved(__Set*, Event*) {}
void Layer::stTouchesEnded(__Set*, Event*) {}
void Layer::stTouchesCancelled(__Set*, Event*) {}
void Layer::didAccelerate(Acceleration*) {}
void Layer::registerWithTouchDispatcher() {}
void Layer::keyPressed(int) {}
void Layer::keyReleased(int) {}
void Layer::keyBackClicked() {}
void Layer::keyMenuClicked() {}

// ---- touch ----

void Layer::setTouchEnabled(bool enabled) {
    // Repeating the current value must not build a second listener. This early return is also why
    // the mode and swallow setters switch off before switching on.
    if (_touchEnabled == enabled) return;
    _touchEnabled = enabled;
    if (!enabled) {
        // Unregister first, while the layer's own reference still keeps the listener alive; the
        // macro then drops that reference and nulls the pointer, which the next switch-on tests.
        if (_eventDispatcher) _eventDispatcher->removeEventListener(_touchListener);
        STAGE_SAFE_RELEASE_NULL(_touchListener);
        return;
    }
    if (_touchListener) return;

    if (_touchMode == Touch::DispatchMode::ONE_BY_ONE) {
        auto* listener = EventListenerTouchOneByOne::create();
        // The listener takes the flag's value now, so a later change to _swallowsTouches reaches
        // it only through a rebuild. The all-at-once branch does not read the flag.
        listener->setSwallowTouches(_swallowsTouches);
        // The callbacks capture a bare this and do not keep the layer alive, so the listener must
        // not fire once the layer is gone. They call virtual handlers, so a subclass override is
        // reached without touching the listener.
        listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        _touchListener = listener;
    } else {
        auto* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
        listener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) { onTouchesCancelled(t, e); };
        _touchListener = listener;
    }
    _touchListener->retain();
    // The dispatcher may refuse a listener without reporting it, so a non-null _touchListener does
    // not prove that it is registered.
    if (_eventDispatcher) _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

void Layer::setTouchMode(Touch::DispatchMode mode) {
    if (_touchMode == mode) return;
    _touchMode = mode;
    if (_touchEnabled) {
        // The old listener is released and a new one built, so anything set on it through
        // getTouchListener() is lost, and a pointer kept from there must be fetched again.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (_swallowsTouches == swallowsTouches) return;
    _swallowsTouches = swallowsTouches;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int Layer::executeScriptTouchHandler(EventTouch::EventCode eventCode, Touch* touch, Event* event) {
    // Tested here as well as in the on... handlers, since this method is public. A missing engine
    // also gives 0, so callers cannot tell it from a script that returned 0.
    if (_scriptType != kScriptTypeLua) return 0;
    ScriptEngineProtocol* engine = scriptEngine();
    if (!engine) return 0;
    // The data and the event are locals linked by pointers, valid only until sendEvent() returns.
    TouchScriptData data(static_cast<int>(eventCode), this, touch, event);
    ScriptEvent scriptEvent(kTouchEvent, &data);
    return engine->sendEvent(&scriptEvent);
}

int Layer::executeScriptTouchesHandler(EventTouch::EventCode eventCode, const std::vector<Touch*>& touches,
                                       Event* event) {
    if (_scriptType != kScriptTypeLua) return 0;
    ScriptEngineProtocol* engine = scriptEngine();
    if (!engine) return 0;
    TouchesScriptData data(static_cast<int>(eventCode), this, touches, event);
    ScriptEvent scriptEvent(kTouchesEvent, &data);
    return engine->sendEvent(&scriptEvent);
}

bool Layer::onTouchBegan(Touch* touch, Event* event) {
    // A Lua layer without an engine gets 0 from the helper and so does not claim the touch; a
    // layer with another script type counts as unscripted here and claims it.
    if (_scriptType == kScriptTypeLua)
        return executeScriptTouchHandler(EventTouch::EventCode::BEGAN, touch, event) != 0;
    return true;
}

void Layer::onTouchMoved(Touch* touch, Event* event) {
    if (_scriptType == kScriptTypeLua) executeScriptTouchHandler(EventTouch::EventCode::MOVED, touch, event);
}

void Layer::onTouchEnded(Touch* touch, Event* event) {
    if (_scriptType == kScriptTypeLua) executeScriptTouchHandler(EventTouch::EventCode::ENDED, touch, event);
}

void Layer::onTouchCancelled(Touch* touch, Event* event) {
    if (_scriptType == kScriptTypeLua) executeScriptTouchHandler(EventTouch::EventCode::CANCELLED, touch, event);
}

void Layer::onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == kScriptTypeLua) executeScriptTouchesHandler(EventTouch::EventCode::BEGAN, touches, event);
}

void Layer::onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == kScriptTypeLua) executeScriptTouchesHandler(EventTouch::EventCode::MOVED, touches, event);
}

void Layer::onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == kScriptTypeLua) executeScriptTouchesHandler(EventTouch::EventCode::ENDED, touches, event);
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == kScriptTypeLua)
        executeScriptTouchesHandler(EventTouch::EventCode::CANCELLED, touches, event);
}

// ---- keyboard ----

void Layer::setKeyboardEnabled(bool enabled) {
    if (_keyboardEnabled == enabled) return;
    _keyboardEnabled = enabled;
    // Runs in both directions: switching off ends after the release, and switching on starts from
    // an empty pointer.
    if (_eventDispatcher) _eventDispatcher->removeEventListener(_keyboardListener);
    STAGE_SAFE_RELEASE_NULL(_keyboardListener);
    if (!enabled) return;

    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* e) { onKeyPressed(key, e); };
    listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* e) { onKeyReleased(key, e); };
    listener->retain();
    _keyboardListener = listener;
    if (_eventDispatcher) _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

// Presses are not passed to scripts by default; a script hears of a key only when it is released.
void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}

void Layer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event*) {
    if (_scriptType == kScriptTypeNone) return;
    ScriptEngineProtocol* engine = scriptEngine();
    if (!engine) return;
    KeypadScriptData data(static_cast<int>(keyCode), this);
    ScriptEvent scriptEvent(kKeypadEvent, &data);
    engine->sendEvent(&scriptEvent);
}

// ---- accelerometer ----

void Layer::setAccelerometerEnabled(bool enabled) {
    if (_accelerometerEnabled == enabled) return;
    _accelerometerEnabled = enabled;
    Device::setAccelerometerEnabled(enabled);
    if (_eventDispatcher) _eventDispatcher->removeEventListener(_accelerationListener);
    STAGE_SAFE_RELEASE_NULL(_accelerationListener);
    if (!enabled) return;

    auto* listener =
        EventListenerAcceleration::create([this](Acceleration* acc, Event* e) { onAcceleration(acc, e); });
    listener->retain();
    _accelerationListener = listener;
    if (_eventDispatcher) _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

void Layer::setAccelerometerInterval(double interval) {
    // The interval is not stored: a call made while the layer is not running, or with the
    // accelerometer off, is dropped and has to be repeated later.
    if (_accelerometerEnabled && _running) Device::setAccelerometerInterval(static_cast<float>(interval));
}

void Layer::onAcceleration(Acceleration* acceleration, Event*) {
    if (_scriptType == kScriptTypeNone) return;
    ScriptEngineProtocol* engine = scriptEngine();
    if (!engine) return;
    BasicScriptData data(this, acceleration);
    ScriptEvent scriptEvent(kAccelerometerEvent, &data);
    engine->sendEvent(&scriptEvent);
}

}  // namespace stage
