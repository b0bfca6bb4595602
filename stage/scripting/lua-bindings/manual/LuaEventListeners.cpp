/*
 * Lets scripts create event listeners, attach functions to them and clone them. A registration
 * stores the function's id in the handler registry under the listener and kind, then installs a
 * native callback that carries only that pair; at each event dispatch hands it to the engine,
 * which looks the function up. Focus differs: its callback holds the id and calls the Lua stack
 * itself. Cloning repeats both steps with fresh ids, so source and copy do not share one. Custom
 * and acceleration listeners take their function at creation and bring their own native callback.
 */
#include "stage/scripting/lua-bindings/manual/LuaEventListeners.h"

#include "stage/foundation/EventListenerFocus.h"
#include "stage/foundation/EventListenerKeyboard.h"
#include "stage/foundation/EventListenerMouse.h"
#include "stage/foundation/EventListenerTouchAllAtOnce.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/scripting/lua-bindings/manual/LuaCallbackSupport.h"
#include "stage/scripting/lua-bindings/manual/LuaEventListenerAcceleration.h"
#include "stage/scripting/lua-bindings/manual/LuaEventListenerCustom.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"
#include "stage/ui/Widget.h"

#include <initializer_list>

namespace lw = stage::lua_words;
using namespace stage;
using HandlerType = ScriptHandlerMgr::HandlerType;

namespace {

ScriptHandlerMgr* handlers() { return ScriptHandlerMgr::getInstance(); }

// Wraps the value with its listener and returns the engine's result. The record lives only for
// this call, so a pointer to a caller's local is enough for value. Without a running engine the
// result is 0, which a touch callback turns into false.
int dispatch(HandlerType kind, void* listener, void* value) {
    LuaEngine* engine = luaRunningEngine();
    if (!engine) return 0;
    BasicScriptData data(listener, value);
    return engine->handleEvent(kind, &data);
}

// ---- the native callback of each kind ----

void install(EventListenerKeyboard* listener, HandlerType kind) {
    // The closure is stored in the listener it captures, so it holds a plain pointer; a retained
    // one would make the listener keep itself alive.
    auto callback = [listener, kind](EventKeyboard::KeyCode code, Event* event) {
        KeyboardEventData record{static_cast<int>(code), event};
        dispatch(kind, listener, &record);
    };
    // Callers pass only the two key kinds, 38 and 39, so anything other than pressed is released.
    if (kind == HandlerType::LISTENER_KEY_PRESSED) listener->onKeyPressed = callback;
    else listener->onKeyReleased = callback;
}

void install(EventListenerTouchOneByOne* listener, HandlerType kind) {
    auto callback = [listener, kind](Touch* touch, Event* event) {
        TouchEventData record{touch, event};
        // The script's answer becomes a bool: 0 gives false and any other number true. The same
        // callback serves all four slots, so it returns this for moved, ended and cancelled as
        // well.
        return dispatch(kind, listener, &record) != 0;
    };
    switch (kind) {
        case HandlerType::LISTENER_TOUCH_BEGAN: listener->onTouchBegan = callback; break;
        case HandlerType::LISTENER_TOUCH_MOVED: listener->onTouchMoved = callback; break;
        case HandlerType::LISTENER_TOUCH_ENDED: listener->onTouchEnded = callback; break;
        // Reached for LISTENER_TOUCH_CANCELLED, since registerHandler has already refused kinds
        // outside 40 to 43 and the clone list names just these four.
        default: listener->onTouchCancelled = callback; break;
    }
}

void install(EventListenerTouchAllAtOnce* listener, HandlerType kind) {
    auto callback = [listener, kind](const std::vector<Touch*>& touches, Event* event) {
        // The record holds its own vector, so the list of touches is copied for each event; the
        // Touch objects are not.
        TouchesEventData record{touches, event};
        dispatch(kind, listener, &record);
    };
    switch (kind) {
        case HandlerType::LISTENER_TOUCHES_BEGAN: listener->onTouchesBegan = callback; break;
        case HandlerType::LISTENER_TOUCHES_MOVED: listener->onTouchesMoved = callback; break;
        case HandlerType::LISTENER_TOUCHES_ENDED: listener->onTouchesEnded = callback; break;
        default: listener->onTouchesCancelled = callback; break;
    }
}

void install(EventListenerMouse* listener, HandlerType kind) {
    auto callback = [listener, kind](Event* event) {
        MouseEventData record{event};
        dispatch(kind, listener, &record);
    };
    switch (kind) {
        case HandlerType::LISTENER_MOUSE_DOWN: listener->onMouseDown = callback; break;
        case HandlerType::LISTENER_MOUSE_UP: listener->onMouseUp = callback; break;
        case HandlerType::LISTENER_MOUSE_MOVE: listener->onMouseMove = callback; break;
        // Scrolling is the one mouse kind left for the default, under the range check in
        // registerHandler.
        default: listener->onMouseScroll = callback; break;
    }
}

// The focus callback calls its function id directly.
void installFocus(EventListenerFocus* listener, int handler) {
    // Captures the id by value, so a later registration takes effect only because it installs a
    // new callback in place of this one.
    listener->onFocusChanged = [handler](ui::Widget* losing, ui::Widget* gaining) {
        LuaEngine* engine = luaRunningEngine();
        if (!engine) return;
        LuaStack* stack = engine->getLuaStack();
        luaPushEngineObject(stack->getLuaState(), losing, "stui.Widget");
        luaPushEngineObject(stack->getLuaState(), gaining, "stui.Widget");
        // The 2 must match the widgets pushed above; the script receives the one losing focus
        // first, then the one gaining it.
        stack->executeFunctionByHandler(handler, 2);
    };
}

// ---- the three shared shapes ----

template <class T>
int pushListener(lua_State* L, T* listener, const char* type) {
    // The return value is the number of Lua results, so a null listener gives the script no value
    // at all. Create and clone rely on this to report failure.
    if (!listener) return 0;
    luaPushEngineObject(L, listener, type);
    return 1;
}

// create: exactly stackValues values on the stack, class table included.
template <class T>
int create(lua_State* L, const char* type, int stackValues) {
    // A call such as Class:create() leaves just the class table, a count of 1. The mouse listener
    // passes 2 because its create expects one more argument.
    if (lua_gettop(L) != stackValues) return 0;
    return pushListener(L, T::create(), type);
}

// registerScriptHandler(fn, kind) for kinds first to last.
template <class T>
int registerHandler(lua_State* L, const char* type, HandlerType first, HandlerType last) {
    auto* listener = lw::self<T>(L, type);
    // The three values are the listener, the function and the kind.
    if (!listener || lua_gettop(L) != 3 || !lua_isfunction(L, 2)) return 0;
    const int kind = luaReadInt(L, 3);
    // This check has to come before luaTakeFunction, so that a refused call leaves no function id
    // behind. For a keyboard listener the range is 38 to 39: kind 40 returns here with nothing
    // registered or installed.
    if (kind < static_cast<int>(first) || kind > static_cast<int>(last)) return 0;
    handlers()->addObjectHandler(listener, luaTakeFunction(L, 2), static_cast<HandlerType>(kind));
    // The callback finds its function through the registry entry made just above, under the same
    // listener and kind.
    install(listener, static_cast<HandlerType>(kind));
    return 0;
}

// Gives target a function id of its own for the source's function of that kind; the id,
// or 0 when the source has none.
int cloneHandler(EventListener* source, EventListener* target, HandlerType kind) {
    if (!source || !target) return 0;
    int handler = handlers()->getObjectHandler(source, kind);
    LuaEngine* engine = luaRunningEngine();
    if (!handler || !engine) return 0;
    // A separate id lets the source's function be removed without affecting the copy's.
    int copy = engine->reallocateScriptHandler(handler);
    // Without a usable id nothing is registered, and the 0 tells the caller to install no
    // callback.
    if (copy <= 0) return 0;
    handlers()->addObjectHandler(target, copy, kind);
    return copy;
}

// clone(): a fresh listener of the class with the source's functions of the kinds.
template <class T>
T* cloneListener(lua_State* L, const char* type, std::initializer_list<HandlerType> kinds) {
    auto* source = lw::self<T>(L, type);
    if (!source || lua_gettop(L) != 1) return nullptr;
    T* copy = T::create();
    if (!copy) return nullptr;
    // A kind the source has no function for is skipped, leaving that callback of the copy as
    // create made it. A keyboard source with only kind 38 yields a copy with onKeyPressed alone
    // installed.
    for (HandlerType kind : kinds)
        if (cloneHandler(source, copy, kind)) install(copy, kind);
    return copy;
}

// Each name serves both to check the object a script passes in and to type the one pushed back, so
// create, registration and clone of a class must use the same one.
constexpr const char* kKeyboard = "st.EventListenerKeyboard";
constexpr const char* kOneByOne = "st.EventListenerTouchOneByOne";
constexpr const char* kAllAtOnce = "st.EventListenerTouchAllAtOnce";
constexpr const char* kMouse = "st.EventListenerMouse";
constexpr const char* kFocus = "st.EventListenerFocus";

}  // namespace

// ---- keyboard ----

int tolua_stage_EventListenerKeyboard_create(lua_State* L) { return create<EventListenerKeyboard>(L, kKeyboard, 1); }

int tolua_stage_EventListenerKeyboard_registerScriptHandler(lua_State* L) {
    return registerHandler<EventListenerKeyboard>(L, kKeyboard, HandlerType::LISTENER_KEY_PRESSED,
                                                  HandlerType::LISTENER_KEY_RELEASED);
}

int tolua_stage_EventListenerKeyboard_clone(lua_State* L) {
    return pushListener(L,
                        cloneListener<EventListenerKeyboard>(
                            L, kKeyboard, {HandlerType::LISTENER_KEY_PRESSED, HandlerType::LISTENER_KEY_RELEASED}),
                        kKeyboard);
}

// ---- one touch at a time ----

int tolua_stage_EventListenerTouchOneByOne_create(lua_State* L) {
    return create<EventListenerTouchOneByOne>(L, kOneByOne, 1);
}

int tolua_stage_EventListenerTouchOneByOne_registerScriptHandler(lua_State* L) {
    return registerHandler<EventListenerTouchOneByOne>(L, kOneByOne, HandlerType::LISTENER_TOUCH_BEGAN,
                                                       HandlerType::LISTENER_TOUCH_CANCELLED);
}

int tolua_stage_EventListenerTouchOneByOne_clone(lua_State* L) {
    auto* source = lw::self<EventListenerTouchOneByOne>(L, kOneByOne);
    auto* copy = cloneListener<EventListenerTouchOneByOne>(
        L, kOneByOne,
        {HandlerType::LISTENER_TOUCH_BEGAN, HandlerType::LISTENER_TOUCH_MOVED, HandlerType::LISTENER_TOUCH_ENDED,
         HandlerType::LISTENER_TOUCH_CANCELLED});
    // The swallow flag is not a handler, so cloneListener does not carry it over. A non-null copy
    // means source passed the same check there, so it can be read here.
    if (copy) copy->setSwallowTouches(source->isSwallowTouches());
    return pushListener(L, copy, kOneByOne);
}

// ---- all touches at once ----

int tolua_stage_EventListenerTouchAllAtOnce_create(lua_State* L) {
    return create<EventListenerTouchAllAtOnce>(L, kAllAtOnce, 1);
}

int tolua_stage_EventListenerTouchAllAtOnce_registerScriptHandler(lua_State* L) {
    return registerHandler<EventListenerTouchAllAtOnce>(L, kAllAtOnce, HandlerType::LISTENER_TOUCHES_BEGAN,
                                                        HandlerType::LISTENER_TOUCHES_CANCELLED);
}

int tolua_stage_EventListenerTouchAllAtOnce_clone(lua_State* L) {
    return pushListener(L,
                        cloneListener<EventListenerTouchAllAtOnce>(
                            L, kAllAtOnce,
                            {HandlerType::LISTENER_TOUCHES_BEGAN, HandlerType::LISTENER_TOUCHES_MOVED,
                             HandlerType::LISTENER_TOUCHES_ENDED, HandlerType::LISTENER_TOUCHES_CANCELLED}),
                        kAllAtOnce);
}

// ---- mouse ----

int tolua_stage_EventListenerMouse_create(lua_State* L) { return create<EventListenerMouse>(L, kMouse, 2); }

int tolua_stage_EventListenerMouse_registerScriptHandler(lua_State* L) {
    return registerHandler<EventListenerMouse>(L, kMouse, HandlerType::LISTENER_MOUSE_DOWN,
                                               HandlerType::LISTENER_MOUSE_SCROLL);
}

int tolua_stage_EventListenerMouse_clone(lua_State* L) {
    // The order of the kinds does not matter, as each is looked up and copied on its own.
    return pushListener(L,
                        cloneListener<EventListenerMouse>(
                            L, kMouse,
                            {HandlerType::LISTENER_MOUSE_DOWN, HandlerType::LISTENER_MOUSE_MOVE,
                             HandlerType::LISTENER_MOUSE_SCROLL, HandlerType::LISTENER_MOUSE_UP}),
                        kMouse);
}

// ---- focus ----

int tolua_stage_EventListenerFocus_create(lua_State* L) { return create<EventListenerFocus>(L, kFocus, 1); }

int tolua_stage_EventListenerFocus_registerScriptHandler(lua_State* L) {
    auto* listener = lw::self<EventListenerFocus>(L, kFocus);
    // Only the listener and the function are expected: focus has a single kind, so the script does
    // not give one.
    if (!listener || lua_gettop(L) != 2 || !lua_isfunction(L, 2)) return 0;
    int handler = luaTakeFunction(L, 2);
    handlers()->addObjectHandler(listener, handler, HandlerType::LISTENER_FOCUS);
    // The registry entry and the callback must hold the same id, since the callback does not look
    // it up.
    installFocus(listener, handler);
    return 0;
}

int tolua_stage_EventListenerFocus_clone(lua_State* L) {
    auto* source = lw::self<EventListenerFocus>(L, kFocus);
    // Repeats the checks of cloneListener, which cannot be used here because installFocus needs
    // the new id rather than a kind.
    if (!source || lua_gettop(L) != 1) return 0;
    EventListenerFocus* copy = EventListenerFocus::create();
    if (!copy) return 0;
    // A source without a function still yields a copy, just with no focus callback installed.
    if (int handler = cloneHandler(source, copy, HandlerType::LISTENER_FOCUS)) installFocus(copy, handler);
    return pushListener(L, copy, kFocus);
}

// ---- listeners whose function is given at creation ----

int tolua_stage_EventListenerCustom_create(lua_State* L) {
    // The values are the class table, the event name and the function.
    if (lua_gettop(L) != 3 || !lua_isfunction(L, 3)) return 0;
    const char* name = tolua_tostring(L, 2, "");
    // tolua_tostring gives null for a value that is neither string nor number, and a std::string
    // cannot be built from null, so such a name becomes empty.
    LuaEventListenerCustom* listener = LuaEventListenerCustom::create(name ? name : "");
    if (!listener) return 0;
    // The function is taken only once the listener exists, so a failed creation uses up no id.
    // LISTENER_CUSTOM must match the kind that the listener's own callback sends.
    handlers()->addObjectHandler(listener, luaTakeFunction(L, 3), HandlerType::LISTENER_CUSTOM);
    return pushListener(L, listener, "st.EventListenerCustom");
}

int tolua_stage_EventListenerAcceleration_create(lua_State* L) {
    if (lua_gettop(L) != 2 || !lua_isfunction(L, 2)) return 0;
    LuaEventListenerAcceleration* listener = LuaEventListenerAcceleration::create();
    if (!listener) return 0;
    // No install is needed, because create has already set the callback; it finds this function
    // under the same listener and kind.
    handlers()->addObjectHandler(listener, luaTakeFunction(L, 2), HandlerType::LISTENER_ACCELERATION);
    return pushListener(L, listener, "st.EventListenerAcceleration");
}
