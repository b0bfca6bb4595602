/*
 * Gives scripts touch, key and accelerometer input on a layer. There are two independent halves:
 * the enable functions create engine listeners, and the register functions file a Lua function
 * with ScriptHandlerMgr; a script needs both to hear anything. When input arrives, a listener's
 * lambda packs it into script data and sendScriptEvent passes it to the current script engine.
 * Options and listeners live in the layer's LayerScriptSettings record, which is how a later call
 * finds the listener it has to remove. Changing a touch option while touch is on rebuilds the
 * listener.
 */
#include "stage/scripting/lua-bindings/manual/LuaLayerSwitches.h"

#include "stage/foundation/Acceleration.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/platform/Device.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Layer.h"
#include "stage/scripting/lua-bindings/manual/LayerScriptSettings.h"
#include "stage/scripting/lua-bindings/manual/LuaCallbackSupport.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

namespace lw = stage::lua_words;
using namespace stage;
using HandlerType = ScriptHandlerMgr::HandlerType;
using Settings = LayerScriptSettings::Settings;

namespace {

// Without an engine the result is 0, which the touch-began callback reads as a touch the script
// does not want. Both the event and its data live on the stack, so they are valid only during
// sendEvent.
int sendScriptEvent(ScriptEventType type, void* data) {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine) return 0;
    ScriptEvent event(type, data);
    return engine->sendEvent(&event);
}

// Accepts a null listener and a layer without a dispatcher, so callers can pass whatever the
// settings hold.
void removeListener(Layer* layer, EventListener* listener) {
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    if (dispatcher && listener) dispatcher->removeEventListener(listener);
}

void addListener(Layer* layer, EventListener* listener, int priority) {
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    if (!dispatcher) return;
    // Priority 0 means the layer's place in the scene decides the order; any other number becomes
    // a fixed priority.
    if (priority != 0) dispatcher->addEventListenerWithFixedPriority(listener, priority);
    else dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
}

EventListenerTouchOneByOne* oneByOneListener(Layer* layer, bool swallow) {
    auto* listener = EventListenerTouchOneByOne::create();
    if (!listener) return nullptr;
    listener->setSwallowTouches(swallow);
    // Captures the layer as a plain pointer, which does not keep it alive, so the listener must
    // not fire after the layer is gone. The phase numbers are 0 began, 1 moved, 2 ended and 3
    // cancelled.
    auto send = [layer](int phase, Touch* touch, Event* event) {
        TouchScriptData data(phase, layer, touch, event);
        return sendScriptEvent(kTouchEvent, &data);
    };
    // Only this phase uses the script's answer: non-zero claims the touch. The other three drop
    // the result.
    listener->onTouchBegan = [send](Touch* t, Event* e) { return send(0, t, e) != 0; };
    listener->onTouchMoved = [send](Touch* t, Event* e) { send(1, t, e); };
    listener->onTouchEnded = [send](Touch* t, Event* e) { send(2, t, e); };
    listener->onTouchCancelled = [send](Touch* t, Event* e) { send(3, t, e); };
    return listener;
}

EventListenerTouchAllAtOnce* allAtOnceListener(Layer* layer) {
    auto* listener = EventListenerTouchAllAtOnce::create();
    if (!listener) return nullptr;
    // Sends all touches of a phase in one event. The result is dropped because no callback here
    // returns a claim, which is also why this listener takes no swallow flag.
    auto send = [layer](int phase, const std::vector<Touch*>& touches, Event* event) {
        TouchesScriptData data(phase, layer, touches, event);
        sendScriptEvent(kTouchesEvent, &data);
    };
    listener->onTouchesBegan = [send](const std::vector<Touch*>& t, Event* e) { send(0, t, e); };
    listener->onTouchesMoved = [send](const std::vector<Touch*>& t, Event* e) { send(1, t, e); };
    listener->onTouchesEnded = [send](const std::vector<Touch*>& t, Event* e) { send(2, t, e); };
    listener->onTouchesCancelled = [send](const std::vector<Touch*>& t, Event* e) { send(3, t, e); };
    return listener;
}

// The off call removes the old listener, and the on call builds a new one from the current
// options. While touch is off nothing is built; the stored option waits for the next enable.
void rebuildTouchListener(Layer* layer, const Settings& settings) {
    if (!settings.touchEnabled) return;
    setTouchEnabledForLayer(layer, false);
    setTouchEnabledForLayer(layer, true);
}

// Stores a touch option that differs from the stored one; a listener that is on is
// rebuilt with it.
template <class T>
void storeTouchOption(Layer* layer, Settings& settings, T Settings::*option, T value) {
    // Setting the same value again leaves the running listener alone instead of removing and
    // adding it.
    if (settings.*option == value) return;
    // Stored before the rebuild, because the new listener is built from the settings.
    settings.*option = value;
    rebuildTouchListener(layer, settings);
}

Layer* selfLayer(lua_State* L, int arguments) {
    auto* layer = lw::self<Layer>(L, "st.Layer");
    // The stack holds the layer plus its arguments. A wrong count gives null, just like a wrong
    // self, so callers need only one test.
    return layer && lua_gettop(L) == arguments + 1 ? layer : nullptr;
}

// register...Handler(fn) under kind.
int registerHandler(lua_State* L, HandlerType kind) {
    Layer* layer = selfLayer(L, 1);
    // The function is taken only once the layer and the argument are known to be good, so a
    // refused call leaves no unused id.
    if (layer && lua_isfunction(L, 2)) ScriptHandlerMgr::getInstance()->addObjectHandler(layer, luaTakeFunction(L, 2), kind);
    return 0;
}

// A getter's result: nothing for a layer without settings.
template <class Read>
int readSetting(lua_State* L, Read read) {
    Layer* layer = selfLayer(L, 0);
    // Uses find instead of obtain, so asking for a value does not set up a record for the layer.
    const Settings* settings = layer ? LayerScriptSettings::find(layer) : nullptr;
    if (!settings) return 0;
    read(*settings);
    return 1;
}

}  // namespace

namespace stage {

// Sets the flag, removes whatever touch listener exists and, when enabling, builds one for the
// current mode. Enabling twice therefore replaces the listener instead of delivering each touch
// twice.
void setTouchEnabledForLayer(Layer* layer, bool enabled) {
    if (!layer) return;
    Settings& settings = LayerScriptSettings::obtain(layer);
    settings.touchEnabled = enabled;
    if (layer->getEventDispatcher() && (settings.touchListenerAllAtOnce.get() || settings.touchListenerOneByOne.get())) {
        // Tries both holders because touchMode may already have changed by now, so it no longer
        // tells which kind of listener is active. The holders are cleared only after the
        // dispatcher has let go.
        removeListener(layer, settings.touchListenerAllAtOnce.get());
        removeListener(layer, settings.touchListenerOneByOne.get());
        settings.touchListenerAllAtOnce.reset(nullptr);
        settings.touchListenerOneByOne.reset(nullptr);
    }
    if (!enabled) return;
    // Mode 0 delivers all touches together; any other value delivers them one by one.
    if (settings.touchMode != 0) {
        EventListenerTouchOneByOne* listener = oneByOneListener(layer, settings.swallowTouches);
        if (!listener) return;
        addListener(layer, listener, settings.priority);
        // Keeps the listener in the settings so that the next call can take it out of the
        // dispatcher.
        settings.touchListenerOneByOne.reset(listener);
    } else {
        EventListenerTouchAllAtOnce* listener = allAtOnceListener(layer);
        if (!listener) return;
        addListener(layer, listener, settings.priority);
        settings.touchListenerAllAtOnce.reset(listener);
    }
}

}  // namespace stage

// Takes (function, multiTouches, priority, swallow); the last three default to false, 0 and true.
// A call with (f, true, -5) stores mode 0, priority -5 and swallow true. Touch itself is not
// switched on here.
int tolua_stage_Layer_registerScriptTouchHandler(lua_State* L) {
    auto* layer = lw::self<Layer>(L, "st.Layer");
    const int arguments = lua_gettop(L) - 1;
    if (!layer || arguments < 1 || arguments > 4 || !lua_isfunction(L, 2)) return 0;
    const bool multiTouches = arguments >= 2 && tolua_toboolean(L, 3, 0);
    const int priority = arguments >= 3 ? luaReadInt(L, 4) : 0;
    // The default is true, unlike multiTouches, so leaving the argument out still swallows
    // touches.
    const bool swallow = arguments >= 4 ? tolua_toboolean(L, 5, 0) != 0 : true;
    const int handler = luaTakeFunction(L, 2);

    Settings& settings = LayerScriptSettings::obtain(layer);
    // Omitted arguments store their defaults too, so registering with the function alone
    // overwrites options set earlier. multiTouches maps to mode 0, single touches to mode 1.
    storeTouchOption(layer, settings, &Settings::touchMode, multiTouches ? 0 : 1);
    storeTouchOption(layer, settings, &Settings::priority, priority);
    storeTouchOption(layer, settings, &Settings::swallowTouches, swallow);
    ScriptHandlerMgr::getInstance()->addObjectHandler(layer, handler, HandlerType::LAYER_TOUCH);
    return 0;
}

int tolua_stage_Layer_unregisterScriptTouchHandler(lua_State* L) {
    Layer* layer = selfLayer(L, 0);
    if (!layer) return 0;
    // Mode, priority and swallow flag stay stored, so a later setTouchEnabled(true) builds a
    // listener with the same options.
    if (Settings* settings = LayerScriptSettings::find(layer)) {
        removeListener(layer, settings->touchListenerAllAtOnce.get());
        removeListener(layer, settings->touchListenerOneByOne.get());
    }
    ScriptHandlerMgr::getInstance()->removeObjectHandler(layer, HandlerType::LAYER_TOUCH);
    return 0;
}

int tolua_stage_Layer_registerScriptKeypadHandler(lua_State* L) { return registerHandler(L, HandlerType::LAYER_KEYPAD); }

int tolua_stage_Layer_unregisterScriptKeypadHandler(lua_State* L) {
    Layer* layer = selfLayer(L, 0);
    if (!layer) return 0;
    // A layer that never had settings has no listener to remove, but its handler is still dropped
    // below.
    if (Settings* settings = LayerScriptSettings::find(layer)) removeListener(layer, settings->keyboardListener.get());
    ScriptHandlerMgr::getInstance()->removeObjectHandler(layer, HandlerType::LAYER_KEYPAD);
    return 0;
}

int tolua_stage_Layer_registerScriptAccelerateHandler(lua_State* L) {
    return registerHandler(L, HandlerType::LAYER_ACCELEROMETER);
}

int tolua_stage_Layer_unregisterScriptAccelerateHandler(lua_State* L) {
    Layer* layer = selfLayer(L, 0);
    if (!layer) return 0;
    if (Settings* settings = LayerScriptSettings::find(layer)) removeListener(layer, settings->accListener.get());
    ScriptHandlerMgr::getInstance()->removeObjectHandler(layer, HandlerType::LAYER_ACCELEROMETER);
    return 0;
}

int tolua_stage_Layer_setTouchEnabled(lua_State* L) {
    if (Layer* layer = selfLayer(L, 1)) setTouchEnabledForLayer(layer, tolua_toboolean(L, 2, 0) != 0);
    return 0;
}

int tolua_stage_Layer_isTouchEnabled(lua_State* L) {
    return readSetting(L, [L](const Settings& s) { lua_pushboolean(L, s.touchEnabled); });
}

int tolua_stage_Layer_setTouchMode(lua_State* L) {
    Layer* layer = selfLayer(L, 1);
    if (!layer) return 0;
    // The number is stored as given, and getTouchMode returns that same number. Going from 1 to 2
    // rebuilds the listener although both mean one by one.
    storeTouchOption(layer, LayerScriptSettings::obtain(layer), &Settings::touchMode, luaReadInt(L, 2));
    return 0;
}

int tolua_stage_Layer_getTouchMode(lua_State* L) {
    return readSetting(L, [L](const Settings& s) { lua_pushnumber(L, s.touchMode); });
}

int tolua_stage_Layer_setSwallowsTouches(lua_State* L) {
    Layer* layer = selfLayer(L, 1);
    if (!layer) return 0;
    storeTouchOption(layer, LayerScriptSettings::obtain(layer), &Settings::swallowTouches,
                     tolua_toboolean(L, 2, 0) != 0);
    return 0;
}

int tolua_stage_Layer_isSwallowsTouches(lua_State* L) {
    return readSetting(L, [L](const Settings& s) { lua_pushboolean(L, s.swallowTouches); });
}

int tolua_stage_Layer_setKeyboardEnabled(lua_State* L) {
    Layer* layer = selfLayer(L, 1);
    if (!layer) return 0;
    const bool enabled = tolua_toboolean(L, 2, 0) != 0;
    Settings& settings = LayerScriptSettings::obtain(layer);
    settings.keyboardEnabled = enabled;
    // Removing the old listener first keeps a second enable from reporting each key twice.
    removeListener(layer, settings.keyboardListener.get());
    if (!enabled) return 0;
    EventListenerKeyboard* listener = EventListenerKeyboard::create();
    if (!listener) return 0;
    // Scripts hear of a key when it is released; a press gets an empty callback.
    listener->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
    listener->onKeyReleased = [layer](EventKeyboard::KeyCode code, Event*) {
        KeypadScriptData data(static_cast<int>(code), layer);
        sendScriptEvent(kKeypadEvent, &data);
    };
    // Priority 0 makes addListener follow the scene order.
    addListener(layer, listener, 0);
    settings.keyboardListener.reset(listener);
    return 0;
}

int tolua_stage_Layer_isKeyboardEnabled(lua_State* L) {
    return readSetting(L, [L](const Settings& s) { lua_pushboolean(L, s.keyboardEnabled); });
}

int tolua_stage_Layer_setAccelerometerEnabled(lua_State* L) {
    Layer* layer = selfLayer(L, 1);
    if (!layer) return 0;
    const bool enabled = tolua_toboolean(L, 2, 0) != 0;
    Settings& settings = LayerScriptSettings::obtain(layer);
    settings.accelerometerEnabled = enabled;
    removeListener(layer, settings.accListener.get());
    // The sensor switch is a static call on Device, not a state of the layer, so the latest call
    // from whichever layer decides.
    Device::setAccelerometerEnabled(enabled);
    if (!enabled) return 0;
    EventListenerAcceleration* listener = EventListenerAcceleration::create([layer](Acceleration* acc, Event*) {
        // The acceleration is passed on as a pointer, so the script side has to read it before
        // this callback returns.
        BasicScriptData data(layer, acc);
        sendScriptEvent(kAccelerometerEvent, &data);
    });
    if (!listener) return 0;
    addListener(layer, listener, 0);
    settings.accListener.reset(listener);
    return 0;
}

int tolua_stage_Layer_isAccelerometerEnabled(lua_State* L) {
    return readSetting(L, [L](const Settings& s) { lua_pushboolean(L, s.accelerometerEnabled); });
}

int tolua_stage_Layer_setAccelerometerInterval(lua_State* L) {
    // The layer serves only as a check of the call; the interval goes to the device and is not
    // stored in the layer's settings.
    if (selfLayer(L, 1)) Device::setAccelerometerInterval(luaReadFloat(L, 2));
    return 0;
}
