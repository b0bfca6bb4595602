#pragma once

#include "stage/foundation/ScriptEngine.h"
#include "stage/scripting/lua-bindings/manual/LuaStack.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace stage {

class Acceleration;
class Event;
class EventCustom;
class Node;
class Touch;
class __NotificationCenter;

// Records of the events that bindings hand to LuaEngine::handleEvent. Each is built on
// the sender's stack and read during the call; pointers are not retained.

// Value of the acceleration listener's record.
struct AccelerationEventData {
    Acceleration* acc;
    Event* event;
};

// Value of the key-pressed and key-released listeners' records.
struct KeyboardEventData {
    int keyCode;
    Event* event;
};

// Value of the single-touch listener's records.
struct TouchEventData {
    Touch* touch;
    Event* event;
};

// Value of the multi-touch listener's records.
struct TouchesEventData {
    std::vector<Touch*> touches;
    Event* event;
};

// Value of the mouse listener's records.
struct MouseEventData {
    Event* event;
};

// Value of an armature record: the event type and its data.
struct ArmatureEventData {
    enum Type { MOVEMENT_EVENT = 0, FRAME_EVENT = 1, LOADING_PROGRESS = 2 };
    int eventType;
    void* eventData;
};

// eventData of a movement event.
struct ArmatureMovementEventData {
    Ref* armature;
    int movementType;
    std::string movementID;
};

// eventData of a frame event.
struct ArmatureFrameEventData {
    Ref* bone;
    std::string frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};

// Value of the table view's records: value points to the cell pointer (delegate kinds)
// or to the index (data-source kinds).
struct TableViewEventData {
    void* value;
};

// The engine's script engine: delivers engine events to the script functions registered
// for them and runs scripts through the one Lua stack. Every call into scripts is
// protected; the Lua stack is emptied after each.
class LuaEngine : public ScriptEngineProtocol {
public:
    // The engine; the first call creates it with its stack (the whole stack start).
    static LuaEngine* getInstance();

    ~LuaEngine() override;

    LuaStack* getLuaStack() const { return _stack; }

    int getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref* object) override;
    void removeScriptHandler(int handler) override;
    int reallocateScriptHandler(int handler) override;
    int executeString(const char* codes) override;
    int executeScriptFile(const char* filename) override;
    int executeGlobalFunction(const char* functionName) override;
    int sendEvent(ScriptEvent* evt) override;
    bool handleAssert(const char* msg) override;
    // Calls the script's global "__onParseConfig" with the type and the text, when it
    // has one; false otherwise.
    bool parseConfig(ConfigType type, const std::string& str) override;

    virtual void addSearchPath(const char* path);
    virtual void addLuaLoader(lua_CFunction func);
    virtual int reload(const char* moduleName);

    // These events arrive through sendEvent; these entries do nothing and return 0.
    virtual int executeNodeEvent(Node* node, int action);
    virtual int executeMenuItemEvent(Ref* menuItem);
    // Calls the script function that the centre's first observer of name carries, with
    // the name; 0 without one (or without a centre or a name).
    virtual int executeNotificationEvent(__NotificationCenter* center, const char* name);
    virtual int executeCallFuncActionEvent(Ref* action, Ref* target = nullptr);
    // Calls the function with dt; handler 0: nothing.
    virtual int executeSchedule(int handler, float dt, Node* node = nullptr);
    virtual int executeLayerTouchesEvent(Ref* layer, int eventType, const std::vector<Touch*>& touches);
    virtual int executeLayerTouchEvent(Ref* layer, int eventType, Touch* touch);
    virtual int executeLayerKeypadEvent(Ref* layer, int eventType);
    virtual int executeAccelerometerEvent(Ref* layer, Acceleration* accelerationValue);
    // Calls the function with the event name and, when there is one, the source.
    virtual int executeEvent(int handler, const char* eventName, Ref* source = nullptr,
                             const char* sourceClassName = nullptr);

    // Events of the listeners and delegates the bindings create: data is a
    // BasicScriptData (object, value) unless the kind says otherwise.
    virtual int handleEvent(ScriptHandlerMgr::HandlerType type, void* data);
    // The table view's data source (kinds 27 to 29): func reads the numResults results.
    virtual int handleEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                            const std::function<void(lua_State*, int)>& func);

    // The one engine, or null before the first getInstance.
    static LuaEngine* _defaultEngine;

private:
    LuaEngine() = default;
    bool init();

    int handleNodeEvent(void* data);
    int handleMenuClickedEvent(void* data);
    int handleCallFuncActionEvent(void* data);
    int handleScheduler(void* data);
    int handleTouchEvent(void* data);
    int handleTouchesEvent(void* data);
    int handleKeypadEvent(void* data);
    int handleAccelerometerEvent(void* data);
    int handleCommonEvent(void* data);
    int handleControlEvent(void* data);

    int handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data);
    int handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                             const std::function<void(lua_State*, int)>& func);
    int handleAssetsManagerEvent(ScriptHandlerMgr::HandlerType type, void* data);
    int handleArmatureWrapper(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventAcc(void* data);
    int handleEventCustom(void* data);
    int handleEventKeyboard(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventTouch(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventTouches(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventMouse(ScriptHandlerMgr::HandlerType type, void* data);

    LuaStack* _stack = nullptr;  // retained
};

}  // namespace stage
