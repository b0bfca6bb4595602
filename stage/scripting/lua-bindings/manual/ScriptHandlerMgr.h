#pragma once

extern "C" {
#include <lua.h>
}

#include <map>
#include <utility>
#include <vector>

namespace stage {

// The script functions native objects call back, per object (by address) and handler
// kind: at most one function per ordinary kind, any number of custom kinds. The registry
// owns the function ids it holds: replacing or removing a pair releases its function.
// Main thread only.
class ScriptHandlerMgr {
public:
    // Scripts pass these numbers.
    enum class HandlerType : int {
        NODE_EVENT = 0,
        MENU_ITEM_TAP,
        CALL_FUNC,
        SCHEDULE,
        LAYER_TOUCH,
        LAYER_KEYPAD,
        LAYER_ACCELEROMETER,
        CONTROL_EVENT_0,  // kind CONTROL_EVENT_0 + b for bit b of a control's event mask
        CONTROL_EVENT_1,
        CONTROL_EVENT_2,
        CONTROL_EVENT_3,
        CONTROL_EVENT_4,
        CONTROL_EVENT_5,
        CONTROL_EVENT_6,
        CONTROL_EVENT_7,
        CONTROL_EVENT_8,
        WEBSOCKET_OPEN,
        WEBSOCKET_MESSAGE,
        WEBSOCKET_CLOSE,
        WEBSOCKET_ERROR,
        GL_NODE_DRAW,
        SCROLL_VIEW_SCROLL,
        SCROLL_VIEW_ZOOM,
        TABLE_CELL_TOUCHED,
        TABLE_CELL_HIGHLIGHT,
        TABLE_CELL_UNHIGHLIGHT,
        TABLE_CELL_WILL_RECYCLE,
        TABLE_CELL_SIZE_FOR_INDEX,
        TABLE_CELL_AT_INDEX,
        TABLE_NUMBER_OF_CELLS,
        XML_HTTP_REQUEST_READY_STATE,
        ASSETS_MANAGER_PROGRESS,
        ASSETS_MANAGER_SUCCESS,
        ASSETS_MANAGER_ERROR,
        RESERVED_34,
        ARMATURE_EVENT,
        LISTENER_ACCELERATION,
        LISTENER_CUSTOM,
        LISTENER_KEY_PRESSED,
        LISTENER_KEY_RELEASED,
        LISTENER_TOUCH_BEGAN,
        LISTENER_TOUCH_MOVED,
        LISTENER_TOUCH_ENDED,
        LISTENER_TOUCH_CANCELLED,
        LISTENER_TOUCHES_BEGAN,
        LISTENER_TOUCHES_MOVED,
        LISTENER_TOUCHES_ENDED,
        LISTENER_TOUCHES_CANCELLED,
        LISTENER_MOUSE_DOWN,
        LISTENER_MOUSE_UP,
        LISTENER_MOUSE_MOVE,
        LISTENER_MOUSE_SCROLL,
        SPINE_EVENT,
        PHYSICS_CONTACT_BEGIN,
        PHYSICS_CONTACT_PRESOLVE,
        PHYSICS_CONTACT_POSTSOLVE,
        PHYSICS_CONTACT_SEPARATE,
        LISTENER_FOCUS,

        // Kinds handed out by addCustomHandler, per object.
        CUSTOM_BEGIN = 10000,
    };

    using HandlerPair = std::pair<HandlerType, int>;  // kind, function id
    using VecHandlerPairs = std::vector<HandlerPair>;

    // Created on first use, never destroyed.
    static ScriptHandlerMgr* getInstance();

    // Replaces the object's function of that kind (the old one is released) and appends
    // the pair at the end. A null object: nothing.
    void addObjectHandler(void* object, int handler, HandlerType type);
    // Releases and forgets the object's first function of that kind. The object keeps
    // its (possibly empty) entry.
    void removeObjectHandler(void* object, HandlerType type);
    // The function id of the object's first pair of that kind, or 0.
    int getObjectHandler(void* object, HandlerType type);
    // Releases every function of the object, in order, and drops its entry.
    void removeObjectAllHandlers(void* object);
    // Registers the function under a new custom kind of the object and returns it: one
    // above the object's highest custom kind, or CUSTOM_BEGIN when it has none. Custom
    // kinds never collide with ordinary ones.
    HandlerType addCustomHandler(void* object, int handler);

    // Whether the object has an entry (possibly empty).
    bool hasObjectEntry(void* object) const { return _mapObjectHandlers.count(object) != 0; }

    virtual ~ScriptHandlerMgr();

private:
    ScriptHandlerMgr() = default;

    static ScriptHandlerMgr* _scriptHandlerMgr;
    std::map<void*, VecHandlerPairs> _mapObjectHandlers;
};

}  // namespace stage

// Registers the script class "ScriptHandlerMgr". Returns 1.
int tolua_script_handler_mgr_open(lua_State* L);
