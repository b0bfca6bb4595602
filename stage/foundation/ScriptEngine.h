#pragma once

#include "stage/foundation/Ref.h"

#include <string>
#include <vector>

namespace stage {

class Node;
class Touch;
class Event;

// getScriptType() values.
enum ScriptType { kScriptTypeNone = 0, kScriptTypeLua = 1, kScriptTypeJavascript = 2 };

// Node life-cycle actions carried by a node event.
enum {
    kNodeOnEnter = 0,
    kNodeOnExit,
    kNodeOnEnterTransitionDidFinish,
    kNodeOnExitTransitionDidStart,
    kNodeOnCleanup,
};

enum ScriptEventType {
    kNodeEvent = 0,
    kMenuClickedEvent,
    kCallFuncEvent,
    kScheduleEvent,
    kTouchEvent,
    kTouchesEvent,
    kKeypadEvent,
    kAccelerometerEvent,
    kControlEvent,
    kCommonEvent,
    kComponentEvent,
};

// Event records: built on the sender's stack, valid for the duration of sendEvent.
// Object pointers are not retained.
struct BasicScriptData {
    void* nativeObject;
    void* value;
    BasicScriptData(void* object, void* v = nullptr) : nativeObject(object), value(v) {}
};

struct SchedulerScriptData {
    int handler;
    float elapse;
    void* node;  // always null in this engine
    SchedulerScriptData(int h, float e, void* n = nullptr) : handler(h), elapse(e), node(n) {}
};

struct TouchScriptData {
    int actionType;  // EventTouch::EventCode
    void* nativeObject;
    Touch* touch;
    Event* event;
    TouchScriptData(int type, void* object, Touch* t, Event* e)
        : actionType(type), nativeObject(object), touch(t), event(e) {}
};

struct TouchesScriptData {
    int actionType;  // EventTouch::EventCode
    void* nativeObject;
    const std::vector<Touch*>& touches;
    Event* event;
    TouchesScriptData(int type, void* object, const std::vector<Touch*>& t, Event* e)
        : actionType(type), nativeObject(object), touches(t), event(e) {}
};

struct KeypadScriptData {
    int actionType;  // the key code
    void* nativeObject;
    KeypadScriptData(int code, void* object) : actionType(code), nativeObject(object) {}
};

struct CommonScriptData {
    int handler;
    char eventName[64];
    Ref* eventSource;
    char eventSourceClassName[64];
    CommonScriptData(int h, const char* name, Ref* source = nullptr, const char* className = nullptr);
};

struct ScriptEvent {
    ScriptEventType type;
    void* data;
    ScriptEvent(ScriptEventType t, void* d) : type(t), data(d) {}
};

// The engine's only view of its script language.
class ScriptEngineProtocol {
public:
    enum class ConfigType { NONE = 0, EDITOR_TRIGGERS = 1 };

    virtual ~ScriptEngineProtocol() = default;
    virtual int getScriptType() { return kScriptTypeNone; }
    // Forget everything scripts hold for the object (called from Ref's destructor).
    virtual void removeScriptObjectByObject(Ref* object) {}
    // Release a script function id.
    virtual void removeScriptHandler(int handler) {}
    // A new id for the same script function.
    virtual int reallocateScriptHandler(int handler) { return 0; }
    virtual int executeString(const char* codes) { return 0; }
    virtual int executeScriptFile(const char* filename) { return 0; }
    virtual int executeGlobalFunction(const char* functionName) { return 0; }
    // 0 when nothing handled the event.
    virtual int sendEvent(ScriptEvent* evt) { return 0; }
    virtual bool handleAssert(const char* msg) { return false; }
    virtual void setCalledFromScript(bool) {}
    virtual bool isCalledFromScript() { return false; }
    virtual bool parseConfig(ConfigType type, const std::string& str) { return false; }
};

// Holds (and owns) the installed script engine.
class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    static void destroyInstance();

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }
    // Installs the engine, deleting the one installed before; nothing if it is the same.
    void setScriptEngine(ScriptEngineProtocol* engine);
    void removeScriptEngine();

    static void sendNodeEventToLua(Node* node, int action);
    static bool sendNodeEventToJS(Node* node, int action);
    static bool sendNodeEventToJSExtended(Node* node, int action);

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();

    ScriptEngineProtocol* _scriptEngine = nullptr;
};

// A script function id paired with engine state; releases the id through the engine
// when destroyed.
class ScriptHandlerEntry : public Ref {
public:
    static ScriptHandlerEntry* create(int handler);
    ~ScriptHandlerEntry() override;

    int getHandler() const { return _handler; }
    int getEntryId() const { return _entryId; }

protected:
    explicit ScriptHandlerEntry(int handler);

    int _handler;
    int _entryId;
};

}  // namespace stage
