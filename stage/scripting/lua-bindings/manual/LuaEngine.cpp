/*
 * Brings native events to script functions and runs script code on one LuaStack, which the engine
 * holds from init to its destructor. sendEvent and handleEvent switch on the event kind and pass
 * an untyped pointer to a handler that casts it to the record belonging to that kind, so kind and
 * record must match. The function's id comes from ScriptHandlerMgr by object and kind, or from the
 * event's own record, and a looked-up id of 0 ends the event quietly. Arguments are pushed in the
 * order the script receives them, and the count given to the call must equal the number pushed.
 */
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"

#include "stage/scripting/lua-bindings/manual/LayerScriptSettings.h"
#include "stage/scripting/lua-bindings/manual/LuaExtensionAdapters.h"

#include "stage/foundation/Acceleration.h"
#include "stage/foundation/DirectorHooks.h"
#include "stage/foundation/Event.h"
#include "stage/foundation/EventCustom.h"
#include "stage/foundation/Touch.h"
#include "stage/foundation/__NotificationCenter.h"
#include "stage/scene/Node.h"

extern "C" {
#include <lauxlib.h>
}

#include <new>

namespace stage {

// Null before the first getInstance and again once the default engine is destroyed, so a later
// getInstance builds a new one.
LuaEngine* LuaEngine::_defaultEngine = nullptr;

using HandlerType = ScriptHandlerMgr::HandlerType;

namespace {

// Gives 0 when the object has no function for this kind. The object is passed as a bare address,
// so callers must hand over the same pointer value the function was registered under.
int handlerOf(void* object, HandlerType type) { return ScriptHandlerMgr::getInstance()->getObjectHandler(object, type); }

// Relies on the enumerators after first having consecutive values: CONTROL_EVENT_0 with offset 3
// is the enumerator three places later. Inserting another one between them would send events to
// the wrong functions.
HandlerType kindAt(HandlerType first, int offset) {
    return static_cast<HandlerType>(static_cast<int>(first) + offset);
}

// These words are what a script compares against, so they are part of the script interface. An
// unknown phase gives null, and callers then drop the event before pushing anything.
const char* touchPhaseName(int phase) {
    switch (phase) {
        case 0: return "began";
        case 1: return "moved";
        case 2: return "ended";
        case 3: return "cancelled";
        default: return nullptr;
    }
}

// Translates the native action code into the word handed to the node's function; codes outside the
// list give null and never reach the script.
const char* nodeActionName(int action) {
    switch (action) {
        case kNodeOnEnter: return "enter";
        case kNodeOnExit: return "exit";
        case kNodeOnEnterTransitionDidFinish: return "enterTransitionFinish";
        case kNodeOnExitTransitionDidStart: return "exitTransitionStart";
        case kNodeOnCleanup: return "cleanup";
        default: return nullptr;
    }
}

// The key codes the layer keypad event knows.
const int kKeyCodeBack = 7;
const int kKeyCodeMenu = 15;

}  // namespace

LuaEngine* LuaEngine::getInstance() {
    if (!_defaultEngine) {
        // The pointer is stored before init runs, so code that asks for the engine during init
        // gets this object instead of starting a second one. If the allocation fails, null is
        // returned and the next call tries again.
        _defaultEngine = new (std::nothrow) LuaEngine();
        if (_defaultEngine) _defaultEngine->init();
    }
    return _defaultEngine;
}

bool LuaEngine::init() {
    _stack = LuaStack::create();
    if (!_stack) return false;
    // This hold is what the release in the destructor pays back.
    _stack->retain();
    return true;
}

LuaEngine::~LuaEngine() {
    // Cleared first: releasing the stack destroys objects whose destructors ask for us.
    if (_defaultEngine == this) _defaultEngine = nullptr;
    // The member is emptied before the release, so calls that come back into
    // removeScriptObjectByObject or removeScriptHandler on this engine while the stack goes down
    // find no stack and return.
    LuaStack* stack = _stack;
    _stack = nullptr;
    if (stack) stack->release();
}

// Ends the script side of one native object in all four places that know it. Handlers are found by
// address, so one left behind could be called for a new object that happens to get the same
// address. Without a stack the whole step is skipped, the handler table included.
void LuaEngine::removeScriptObjectByObject(Ref* object) {
    if (!_stack) return;
    _stack->removeScriptObjectByObject(object);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
    LayerScriptSettings::forget(object);
    ExtensionAdapterSlots::forget(object);
}

void LuaEngine::removeScriptHandler(int handler) {
    if (_stack) _stack->removeScriptHandler(handler);
}

// Uses the stack without a check, as the execute calls below do, so these need an engine whose
// init succeeded. The result is kept in a local because clean runs before the return.
int LuaEngine::reallocateScriptHandler(int handler) {
    int id = _stack->reallocateScriptHandler(handler);
    _stack->clean();
    return id;
}

int LuaEngine::executeString(const char* codes) {
    int ret = _stack->executeString(codes);
    _stack->clean();
    return ret;
}

int LuaEngine::executeScriptFile(const char* filename) {
    int ret = _stack->executeScriptFile(filename);
    _stack->clean();
    return ret;
}

int LuaEngine::executeGlobalFunction(const char* functionName) {
    int ret = _stack->executeGlobalFunction(functionName);
    _stack->clean();
    return ret;
}

bool LuaEngine::handleAssert(const char* msg) {
    bool ret = _stack->handleAssert(msg) != 0;
    _stack->clean();
    return ret;
}

// Offers a configuration text to the script's global __onParseConfig, called with the type as a
// number and the text. Returns false when no such function is defined or when it yields 0.
bool LuaEngine::parseConfig(ConfigType type, const std::string& str) {
    lua_State* L = _stack->getLuaState();
    lua_getglobal(L, "__onParseConfig");
    if (!lua_isfunction(L, -1)) {
        // lua_getglobal pushes a value even when the name is undefined, so it has to come off
        // again to leave the stack as it was.
        lua_pop(L, 1);
        return false;
    }
    _stack->pushInt(static_cast<int>(type));
    // The size is given explicitly, so the text may contain zero bytes; it has to fit in an int.
    _stack->pushString(str.c_str(), static_cast<int>(str.size()));
    // The function lies below its two arguments on the Lua stack, which is why it was fetched
    // before they were pushed.
    return _stack->executeFunction(2) != 0;
}

void LuaEngine::addSearchPath(const char* path) { _stack->addSearchPath(path); }

void LuaEngine::addLuaLoader(lua_CFunction func) { _stack->addLuaLoader(func); }

int LuaEngine::reload(const char* moduleName) { return _stack->reload(moduleName); }

// The entry points that just return 0, here and further down, run no script; the same kinds of
// event reach scripts through sendEvent.
int LuaEngine::executeNodeEvent(Node*, int) { return 0; }
int LuaEngine::executeMenuItemEvent(Ref*) { return 0; }
int LuaEngine::executeCallFuncActionEvent(Ref*, Ref*) { return 0; }

int LuaEngine::executeNotificationEvent(__NotificationCenter* center, const char* name) {
    if (!center || !name) return 0;
    // The function's id comes from the center's own list of observers by name, not from
    // ScriptHandlerMgr. The name is also the single argument, so one function can serve several
    // notifications.
    int handler = center->getObserverHandlerByName(name);
    if (handler == 0) return 0;
    _stack->pushString(name);
    int ret = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return ret;
}
int LuaEngine::executeLayerTouchesEvent(Ref*, int, const std::vector<Touch*>&) { return 0; }
int LuaEngine::executeLayerTouchEvent(Ref*, int, Touch*) { return 0; }
int LuaEngine::executeLayerKeypadEvent(Ref*, int) { return 0; }
int LuaEngine::executeAccelerometerEvent(Ref*, Acceleration*) { return 0; }

int LuaEngine::executeSchedule(int handler, float dt, Node*) {
    // Tested before the push, so that a missing function leaves no stray argument on the stack.
    // The node is not used, and the script gets only the elapsed time.
    if (handler == 0) return 0;
    _stack->pushFloat(dt);
    int ret = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return ret;
}

int LuaEngine::executeEvent(int handler, const char* eventName, Ref* source, const char* sourceClassName) {
    _stack->pushString(eventName);
    // The source is optional and the count below follows it: two arguments with a source, one
    // without. A null class name falls back to "st.Ref".
    if (source) _stack->pushObject(source, sourceClassName ? sourceClassName : "st.Ref");
    int ret = _stack->executeFunctionByHandler(handler, source ? 2 : 1);
    _stack->clean();
    return ret;
}

// ---- sendEvent ----

int LuaEngine::sendEvent(ScriptEvent* evt) {
    if (!evt) return 0;
    switch (evt->type) {
        case kNodeEvent: return handleNodeEvent(evt->data);
        case kMenuClickedEvent: return handleMenuClickedEvent(evt->data);
        case kCallFuncEvent: return handleCallFuncActionEvent(evt->data);
        case kScheduleEvent: return handleScheduler(evt->data);
        case kTouchEvent: return handleTouchEvent(evt->data);
        case kTouchesEvent: return handleTouchesEvent(evt->data);
        case kKeypadEvent: return handleKeypadEvent(evt->data);
        case kAccelerometerEvent: return handleAccelerometerEvent(evt->data);
        case kControlEvent: return handleControlEvent(evt->data);
        case kCommonEvent: return handleCommonEvent(evt->data);
        default: return 0;
    }
}

int LuaEngine::handleNodeEvent(void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) return 0;
    int handler = handlerOf(basic->nativeObject, HandlerType::NODE_EVENT);
    if (!handler) return 0;
    // The value points to an int holding the action code and is read during this call only.
    const char* name = nodeActionName(*static_cast<int*>(basic->value));
    if (!name) return 0;
    _stack->pushString(name);
    int ret = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return ret;
}

int LuaEngine::handleMenuClickedEvent(void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject) return 0;
    int handler = handlerOf(basic->nativeObject, HandlerType::MENU_ITEM_TAP);
    if (!handler) return 0;
    // The pointer arrives as void*, so the cast is right only if the sender stored a pointer that
    // is valid as a Node*. The script receives the tag, the item and a text, in that order.
    auto* item = static_cast<Node*>(basic->nativeObject);
    _stack->pushInt(item->getTag());
    _stack->pushObject(item, "st.MenuItem");
    _stack->pushString(static_cast<const char*>(basic->value));
    int ret = _stack->executeFunctionByHandler(handler, 3);
    _stack->clean();
    return ret;
}

int LuaEngine::handleCallFuncActionEvent(void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject) return 0;
    int handler = handlerOf(basic->nativeObject, HandlerType::CALL_FUNC);
    if (!handler) return 0;
    auto* target = static_cast<Ref*>(basic->value);
    // The target may be null; the function is then called with no argument at all rather than with
    // nil.
    if (target) _stack->pushObject(target, "st.Node");
    int ret = _stack->executeFunctionByHandler(handler, target ? 1 : 0);
    _stack->clean();
    return ret;
}

int LuaEngine::handleScheduler(void* data) {
    auto* schedule = static_cast<SchedulerScriptData*>(data);
    if (!schedule) return 0;
    // Timers carry the function's id in their record, so no lookup by object takes place here.
    _stack->pushFloat(schedule->elapse);
    int ret = _stack->executeFunctionByHandler(schedule->handler, 1);
    _stack->clean();
    return ret;
}

int LuaEngine::handleTouchEvent(void* data) {
    auto* record = static_cast<TouchScriptData*>(data);
    if (!record || !record->nativeObject || !record->touch) return 0;
    int handler = handlerOf(record->nativeObject, HandlerType::LAYER_TOUCH);
    if (!handler) return 0;
    const char* phase = touchPhaseName(record->actionType);
    if (!phase) return 0;
    // The touch location is in view coordinates and is converted to GL coordinates before the
    // script sees it. The function gets the phase, x and y as three separate arguments.
    Vec2 point = DirectorHooks::convertToGL(record->touch->getLocationInView());
    _stack->pushString(phase);
    _stack->pushFloat(point.x);
    _stack->pushFloat(point.y);
    int ret = _stack->executeFunctionByHandler(handler, 3);
    _stack->clean();
    return ret;
}

// Calls the layer's function with the phase and one flat table holding three entries per touch: x,
// y and id. It shares the LAYER_TOUCH handler with handleTouchEvent, so a function has to know
// which of the two argument shapes its layer delivers.
int LuaEngine::handleTouchesEvent(void* data) {
    auto* record = static_cast<TouchesScriptData*>(data);
    if (!record || !record->nativeObject || record->touches.empty()) return 0;
    int handler = handlerOf(record->nativeObject, HandlerType::LAYER_TOUCH);
    if (!handler) return 0;
    const char* phase = touchPhaseName(record->actionType);
    if (!phase) return 0;
    lua_State* L = _stack->getLuaState();
    _stack->pushString(phase);
    lua_newtable(L);
    // Two touches at (10, 20) with id 0 and (30, 40) with id 1 give {10, 20, 0, 30, 40, 1}. A
    // script therefore steps through the table by three.
    int key = 1;
    for (Touch* touch : record->touches) {
        // A null entry uses up no keys, so the table stays free of gaps.
        if (!touch) continue;
        Vec2 point = DirectorHooks::convertToGL(touch->getLocationInView());
        lua_pushnumber(L, point.x);
        // The number just pushed is on top and the table is below it at -2; lua_rawseti takes the
        // number off, leaving the table on top for the next one.
        lua_rawseti(L, -2, key++);
        lua_pushnumber(L, point.y);
        lua_rawseti(L, -2, key++);
        lua_pushinteger(L, touch->getID());
        lua_rawseti(L, -2, key++);
    }
    int ret = _stack->executeFunctionByHandler(handler, 2);
    _stack->clean();
    return ret;
}

int LuaEngine::handleKeypadEvent(void* data) {
    auto* record = static_cast<KeypadScriptData*>(data);
    if (!record || !record->nativeObject) return 0;
    int handler = handlerOf(record->nativeObject, HandlerType::LAYER_KEYPAD);
    if (!handler) return 0;
    // Only the two keys the layer keypad knows reach scripts; other codes are ignored
    // rather than calling the handler without its argument.
    const char* name = record->actionType == kKeyCodeBack   ? "backClicked"
                       : record->actionType == kKeyCodeMenu ? "menuClicked"
                                                            : nullptr;
    if (!name) return 0;
    _stack->pushString(name);
    int ret = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return ret;
}

int LuaEngine::handleAccelerometerEvent(void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) return 0;
    int handler = handlerOf(basic->nativeObject, HandlerType::LAYER_ACCELEROMETER);
    if (!handler) return 0;
    auto* acc = static_cast<Acceleration*>(basic->value);
    // Scripts receive these by position: x, y, z, then the timestamp.
    _stack->pushFloat(static_cast<float>(acc->x));
    _stack->pushFloat(static_cast<float>(acc->y));
    _stack->pushFloat(static_cast<float>(acc->z));
    _stack->pushFloat(static_cast<float>(acc->timestamp));
    int ret = _stack->executeFunctionByHandler(handler, 4);
    _stack->clean();
    return ret;
}

// One native event may call several functions, one for each set bit of the mask that has a
// handler. With mask 5, which is bits 0 and 2, the functions for CONTROL_EVENT_0 and the kind two
// places later run in that order, and both are given the whole mask 5 rather than their own bit.
int LuaEngine::handleControlEvent(void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) return 0;
    const unsigned mask = *static_cast<unsigned*>(basic->value);
    int ret = 0;
    // Covers nine kinds, bits 0 to 8; higher bits of the mask are ignored.
    for (int bit = 0; bit <= 8; ++bit) {
        if (!(mask & (1u << bit))) continue;
        // Looked up anew for each bit, so a function that adds or removes handlers for this
        // control affects the bits still to come.
        int handler = handlerOf(basic->nativeObject, kindAt(HandlerType::CONTROL_EVENT_0, bit));
        if (!handler) continue;
        _stack->pushObject(static_cast<Ref*>(basic->nativeObject), "st.Ref");
        _stack->pushInt(static_cast<int>(mask));
        // Each call overwrites the result, so the caller gets that of the last function run, or 0
        // if none ran.
        ret = _stack->executeFunctionByHandler(handler, 2);
    }
    _stack->clean();
    return ret;
}

int LuaEngine::handleCommonEvent(void* data) {
    auto* record = static_cast<CommonScriptData*>(data);
    if (!record) return 0;
    _stack->pushString(record->eventName);
    if (record->eventSource) {
        // The class name is a character array inside the record, so it is tested for being empty
        // rather than null; an empty one falls back to "st.Ref".
        const char* type = record->eventSourceClassName[0] ? record->eventSourceClassName : "st.Ref";
        _stack->pushObject(record->eventSource, type);
    }
    int ret = _stack->executeFunctionByHandler(record->handler, record->eventSource ? 2 : 1);
    _stack->clean();
    return ret;
}

// ---- handleEvent ----

int LuaEngine::handleEvent(HandlerType type, void* data) {
    switch (type) {
        case HandlerType::SCROLL_VIEW_SCROLL:
        case HandlerType::SCROLL_VIEW_ZOOM:
        case HandlerType::TABLE_CELL_TOUCHED:
        case HandlerType::TABLE_CELL_HIGHLIGHT:
        case HandlerType::TABLE_CELL_UNHIGHLIGHT:
        case HandlerType::TABLE_CELL_WILL_RECYCLE: return handleTableViewEvent(type, data);
        case HandlerType::ASSETS_MANAGER_PROGRESS:
        case HandlerType::ASSETS_MANAGER_SUCCESS:
        case HandlerType::ASSETS_MANAGER_ERROR: return handleAssetsManagerEvent(type, data);
        case HandlerType::ARMATURE_EVENT: return handleArmatureWrapper(type, data);
        case HandlerType::LISTENER_ACCELERATION: return handleEventAcc(data);
        case HandlerType::LISTENER_CUSTOM: return handleEventCustom(data);
        case HandlerType::LISTENER_KEY_PRESSED:
        case HandlerType::LISTENER_KEY_RELEASED: return handleEventKeyboard(type, data);
        case HandlerType::LISTENER_TOUCH_BEGAN:
        case HandlerType::LISTENER_TOUCH_MOVED:
        case HandlerType::LISTENER_TOUCH_ENDED:
        case HandlerType::LISTENER_TOUCH_CANCELLED: return handleEventTouch(type, data);
        case HandlerType::LISTENER_TOUCHES_BEGAN:
        case HandlerType::LISTENER_TOUCHES_MOVED:
        case HandlerType::LISTENER_TOUCHES_ENDED:
        case HandlerType::LISTENER_TOUCHES_CANCELLED: return handleEventTouches(type, data);
        case HandlerType::LISTENER_MOUSE_DOWN:
        case HandlerType::LISTENER_MOUSE_UP:
        case HandlerType::LISTENER_MOUSE_MOVE:
        case HandlerType::LISTENER_MOUSE_SCROLL: return handleEventMouse(type, data);
        default: return 0;
    }
}

// Serves the kinds where native code needs an answer from the script: func is handed on to the
// stack along with the number of results expected.
int LuaEngine::handleEvent(HandlerType type, void* data, int numResults,
                           const std::function<void(lua_State*, int)>& func) {
    switch (type) {
        case HandlerType::TABLE_CELL_SIZE_FOR_INDEX:
        case HandlerType::TABLE_CELL_AT_INDEX:
        case HandlerType::TABLE_NUMBER_OF_CELLS: return handleTableViewEvent(type, data, numResults, func);
        default: return 0;
    }
}

// Scrolling and zooming pass just the view, while the cell events pass the view and the cell. The
// value must be non-null in either case, even though the first two never read it.
int LuaEngine::handleTableViewEvent(HandlerType type, void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) return 0;
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) return 0;
    auto* view = static_cast<Ref*>(basic->nativeObject);
    if (type == HandlerType::SCROLL_VIEW_SCROLL || type == HandlerType::SCROLL_VIEW_ZOOM) {
        _stack->pushObject(view, "st.TableView");
        return _stack->executeFunctionByHandler(handler, 1);
    }
    // The value is the address of a cell pointer, not the cell itself, so the cell can still be
    // null after the check at the top; it is then dropped before anything is pushed.
    auto* cell = *static_cast<Ref**>(basic->value);
    if (!cell) {
        _stack->clean();
        return 0;
    }
    _stack->pushObject(view, "st.TableView");
    _stack->pushObject(cell, "st.TableViewCell");
    return _stack->executeFunctionByHandler(handler, 2);
}

int LuaEngine::handleTableViewEvent(HandlerType type, void* data, int numResults,
                                    const std::function<void(lua_State*, int)>& func) {
    auto* basic = static_cast<BasicScriptData*>(data);
    // At least one result has to be requested, as this overload exists to get an answer back.
    if (!basic || numResults <= 0 || !basic->nativeObject || !basic->value) return 0;
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) return 0;
    auto* view = static_cast<Ref*>(basic->nativeObject);
    _stack->pushObject(view, "st.TableView");
    int numArgs = 1;
    // The number of cells concerns the whole table, so the view is the only argument. The other
    // two questions are about one cell and add its index.
    if (type != HandlerType::TABLE_NUMBER_OF_CELLS) {
        auto* record = static_cast<TableViewEventData*>(basic->value);
        // An absent index counts as 0. The index is passed unshifted, so the first cell is 0 for
        // the script and not 1 as in a Lua table.
        ssize_t index = record->value ? *static_cast<ssize_t*>(record->value) : 0;
        _stack->pushLong(static_cast<long>(index));
        numArgs = 2;
    }
    // The answer itself travels through func; the return value here is whatever the stack reports
    // for the call.
    return _stack->executeFunction(handler, numArgs, numResults, func);
}

int LuaEngine::handleAssetsManagerEvent(HandlerType type, void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject) return 0;
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) return 0;
    int numArgs = 0;
    // Success calls the function with no argument and accepts a null value. Progress and error
    // both read an int through the value, so for them a null one ends the event.
    if (type != HandlerType::ASSETS_MANAGER_SUCCESS) {
        if (!basic->value) return 0;
        _stack->pushInt(*static_cast<int*>(basic->value));
        numArgs = 1;
    }
    return _stack->executeFunctionByHandler(handler, numArgs);
}

// Unpacks two layers: the outer record names the wrapper object that the function is registered
// under, and the inner one says by eventType which struct its eventData points to. What the script
// function returns is discarded, and the result is 0 in every case.
int LuaEngine::handleArmatureWrapper(HandlerType type, void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) return 0;
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) return 0;
    // Despite its name this local is the event record; the wrapper object is basic->nativeObject.
    auto* wrapper = static_cast<ArmatureEventData*>(basic->value);
    switch (wrapper->eventType) {
        case ArmatureEventData::MOVEMENT_EVENT: {
            // The script gets the armature, the movement type as a number and the movement's id.
            auto* movement = static_cast<ArmatureMovementEventData*>(wrapper->eventData);
            if (!movement) break;
            _stack->pushObject(movement->armature, "sted.Armature");
            _stack->pushInt(movement->movementType);
            _stack->pushString(movement->movementID.c_str());
            _stack->executeFunctionByHandler(handler, 3);
            break;
        }
        case ArmatureEventData::FRAME_EVENT: {
            // The script gets the bone, the event name, then the original and the current frame
            // index; swapping the last two would go unnoticed, as both are plain integers.
            auto* frame = static_cast<ArmatureFrameEventData*>(wrapper->eventData);
            if (!frame) break;
            _stack->pushObject(frame->bone, "sted.Bone");
            _stack->pushString(frame->frameEventName.c_str());
            _stack->pushInt(frame->originFrameIndex);
            _stack->pushInt(frame->currentFrameIndex);
            _stack->executeFunctionByHandler(handler, 4);
            break;
        }
        case ArmatureEventData::LOADING_PROGRESS: {
            if (!wrapper->eventData) break;
            // Progress is read as a float through the pointer, so the sender must point at a float
            // and not at a double or an int.
            _stack->pushFloat(*static_cast<float*>(wrapper->eventData));
            _stack->executeFunctionByHandler(handler, 1);
            break;
        }
        default: break;
    }
    _stack->clean();
    return 0;
}

int LuaEngine::handleEventAcc(void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) return 0;
    auto* record = static_cast<AccelerationEventData*>(basic->value);
    if (!record->acc || !record->event) return 0;
    int handler = handlerOf(basic->nativeObject, HandlerType::LISTENER_ACCELERATION);
    if (!handler) return 0;
    // The event comes first here, ahead of the four readings, whereas the touch and keyboard
    // listeners receive it last.
    _stack->pushObject(record->event, "st.Event");
    _stack->pushFloat(static_cast<float>(record->acc->x));
    _stack->pushFloat(static_cast<float>(record->acc->y));
    _stack->pushFloat(static_cast<float>(record->acc->z));
    _stack->pushFloat(static_cast<float>(record->acc->timestamp));
    int ret = _stack->executeFunctionByHandler(handler, 5);
    _stack->clean();
    return ret;
}

int LuaEngine::handleEventCustom(void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) return 0;
    int handler = handlerOf(basic->nativeObject, HandlerType::LISTENER_CUSTOM);
    if (!handler) return 0;
    // The value is the event itself and not a record around it, unlike in the other listener
    // handlers here. It must have been stored as an EventCustom* for the cast from void* to hold.
    _stack->pushObject(static_cast<EventCustom*>(basic->value), "st.EventCustom");
    int ret = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return ret;
}

// Serves both pressing and releasing. The type only selects which function is looked up and is not
// passed on, so a function registered for both cannot tell them apart from its arguments.
int LuaEngine::handleEventKeyboard(HandlerType type, void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) return 0;
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) return 0;
    auto* record = static_cast<KeyboardEventData*>(basic->value);
    _stack->pushInt(record->keyCode);
    _stack->pushObject(record->event, "st.Event");
    int ret = _stack->executeFunctionByHandler(handler, 2);
    _stack->clean();
    return ret;
}

int LuaEngine::handleEventTouch(HandlerType type, void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) return 0;
    auto* record = static_cast<TouchEventData*>(basic->value);
    // Both parts are needed, since the script function is called with two objects; a record
    // missing either one is dropped before the lookup.
    if (!record->touch || !record->event) return 0;
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) return 0;
    _stack->pushObject(record->touch, "st.Touch");
    _stack->pushObject(record->event, "st.Event");
    int ret = _stack->executeFunctionByHandler(handler, 2);
    _stack->clean();
    return ret;
}

// Passes a table of touch objects and then the event. Unlike handleTouchesEvent it gives no
// coordinates or phase: the script asks each touch for its position, and the phase is implied by
// which function was registered.
int LuaEngine::handleEventTouches(HandlerType type, void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) return 0;
    auto* record = static_cast<TouchesEventData*>(basic->value);
    if (!record->event || record->touches.empty()) return 0;
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) return 0;
    lua_State* L = _stack->getLuaState();
    lua_newtable(L);
    int key = 1;
    for (Touch* touch : record->touches) {
        // The key goes on first and the touch above it, which puts the table at -3; lua_rawset
        // then takes both off. Keys start at 1 and rise by one, so the table is an ordinary Lua
        // array in the order of the touches.
        lua_pushinteger(L, key++);
        _stack->pushObject(touch, "st.Touch");
        lua_rawset(L, -3);
    }
    _stack->pushObject(record->event, "st.Event");
    int ret = _stack->executeFunctionByHandler(handler, 2);
    _stack->clean();
    return ret;
}

// The four mouse kinds differ only in the function looked up; button, position and scroll amounts
// are not pushed separately, so the event object is all the script has to go by.
int LuaEngine::handleEventMouse(HandlerType type, void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) return 0;
    auto* record = static_cast<MouseEventData*>(basic->value);
    if (!record->event) return 0;
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) return 0;
    _stack->pushObject(record->event, "st.Event");
    int ret = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return ret;
}

}  // namespace stage
