/*
 * Binds script functions to engine callbacks: node events, menu taps, scheduler entries, call
 * actions, image loading, screen capture and console commands. Arguments are checked before a
 * function id is taken, and the id is then either recorded with ScriptHandlerMgr, handed to the
 * engine object, or released after a single run. Callbacks that may fire later capture the main
 * Lua state and ask luaStackFor whether its engine is still there before touching it. Refused
 * calls return no value to the script.
 */
#include "stage/scripting/lua-bindings/manual/LuaScriptCallbacks.h"

#include "stage/foundation/Scheduler.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Console.h"
#include "stage/scene/Director.h"
#include "stage/scene/MenuItem.h"
#include "stage/scene/Node.h"
#include "stage/scene/SceneUtils.h"
#include "stage/scripting/lua-bindings/manual/LuaCallFunc.h"
#include "stage/scripting/lua-bindings/manual/LuaCallbackSupport.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

extern "C" {
#include <lauxlib.h>
}

#include <climits>
#include <memory>

namespace lw = stage::lua_words;
using stage::ScriptHandlerMgr;
using HandlerType = ScriptHandlerMgr::HandlerType;

namespace {

ScriptHandlerMgr* handlers() { return ScriptHandlerMgr::getInstance(); }

// (fn) registered on object under type.
int registerHandler(lua_State* L, void* object, HandlerType type) {
    if (!object || lua_gettop(L) != 2) return 0;
    int handler = stage::luaTakeFunction(L, 2);
    // An id of 0 means no function was taken, and nothing is recorded for it.
    if (handler) handlers()->addObjectHandler(object, handler, type);
    return 0;
}

// Expects just the object on the stack, without the function: the handler is found by object and
// type.
int unregisterHandler(lua_State* L, void* object, HandlerType type) {
    if (object && lua_gettop(L) == 1) handlers()->removeObjectHandler(object, type);
    return 0;
}

// Calls a one-shot script function with the arguments push leaves, then releases it.
// Nothing when the engine that took the id is gone.
template <class Push>
void callOnce(lua_State* main, int handler, Push push) {
    // The callback can fire long after the script call, so the stack is looked up now. Without it
    // the registry that held the function is gone too, and there is nothing to release.
    stage::LuaStack* stack = stage::luaStackFor(main);
    if (!stack) return;
    int count = push(main);
    stack->executeFunctionByHandler(handler, count);
    // The id is released after the call, since the function must still be reachable while it runs.
    // A second call with the same id would find nothing.
    stack->removeScriptHandler(handler);
    stack->clean();
}

// The registry reference of a call action's data, shared by the action's function and
// the copies clones carry: released after the first run, or with the last copy.
struct CallFuncData {
    CallFuncData(lua_State* state, int reference) : main(state), ref(reference) {}
    CallFuncData(const CallFuncData&) = delete;
    CallFuncData& operator=(const CallFuncData&) = delete;
    ~CallFuncData() {
        // Covers the action that never ran. After a run ref is LUA_NOREF, so the reference is not
        // released twice, and when the engine is gone main must not be touched.
        if (ref != LUA_NOREF && stage::luaStackFor(main)) luaL_unref(main, LUA_REGISTRYINDEX, ref);
    }

    lua_State* main;
    int ref;  // LUA_NOREF once released
};

void runCallFunc(void* action, stage::Node* target, lua_State* main, const std::shared_ptr<CallFuncData>& data) {
    // The function is looked up by the action that is running now, not captured at creation.
    int handler = handlers()->getObjectHandler(action, HandlerType::CALL_FUNC);
    stage::LuaStack* stack = stage::luaStackFor(main);
    if (!handler || !stack) return;
    stack->pushObject(target, "st.Node");
    int count = 1;
    if (data && data->ref != LUA_NOREF) {
        lua_rawgeti(main, LUA_REGISTRYINDEX, data->ref);
        // Data goes to the function only if it is a table; any other value is popped so that the
        // count of 1 matches the stack.
        if (lua_istable(main, -1)) count = 2;
        else lua_pop(main, 1);
    }
    stack->executeFunctionByHandler(handler, count);
    // The reference is tested again because the function may have run the action itself and
    // released it already. From the second run on, the function gets the target alone.
    if (data && data->ref != LUA_NOREF) {
        luaL_unref(main, LUA_REGISTRYINDEX, data->ref);
        data->ref = LUA_NOREF;
    }
    stack->clean();
}

}  // namespace

int tolua_stage_Node_registerScriptHandler(lua_State* L) {
    return registerHandler(L, lw::self<stage::Node>(L, "st.Node"), HandlerType::NODE_EVENT);
}

int tolua_stage_Node_unregisterScriptHandler(lua_State* L) {
    return unregisterHandler(L, lw::self<stage::Node>(L, "st.Node"), HandlerType::NODE_EVENT);
}

int tolua_stage_Node_scheduleUpdateWithPriorityLua(lua_State* L) {
    auto* node = lw::self<stage::Node>(L, "st.Node");
    int priority = 0;
    // The priority is tested before the function id is taken, so a refused call keeps none.
    if (!node || lua_gettop(L) != 3 || !lua_isfunction(L, 2) || !luaval_to_int32(L, 3, &priority)) return 0;
    // From here on the node has the function id; nothing is recorded with ScriptHandlerMgr.
    node->scheduleUpdateWithPriorityLua(stage::luaTakeFunction(L, 2), priority);
    return 0;
}

int tolua_stage_Node_unscheduleUpdate(lua_State* L) {
    auto* node = lw::self<stage::Node>(L, "st.Node");
    if (node && lua_gettop(L) == 1) node->unscheduleUpdate();
    return 0;
}

int tolua_stage_Node_enumerateChildren(lua_State* L) {
    auto* node = lw::self<stage::Node>(L, "st.Node");
    if (!node || lua_gettop(L) != 3 || !lua_isfunction(L, 3)) return 0;
    const char* name = tolua_tostring(L, 2, "");
    std::string path = name ? name : "";
    int handler = stage::luaTakeFunction(L, 3);
    stage::LuaStack* stack = stage::LuaStack::fromState(L);
    if (!stack) {
        // Without a stack the id can't be released through it, so the function is removed from the
        // registry directly.
        toluafix_remove_function_by_refid(L, handler);
        return 0;
    }
    // The enumeration runs inside this call, so capturing the raw stack pointer is enough. A
    // non-zero script answer is passed to the engine as true.
    node->enumerateChildren(path, [stack, handler](stage::Node* child) {
        stage::luaPushEngineObject(stack->getLuaState(), child, "st.Node");
        return stack->executeFunctionByHandler(handler, 1) != 0;
    });
    // Releases the function once all children have been visited; inside the callback it would be
    // gone after the first child.
    stack->removeScriptHandler(handler);
    return 0;
}

int tolua_stage_MenuItem_registerScriptTapHandler(lua_State* L) {
    return registerHandler(L, lw::self<stage::MenuItem>(L, "st.MenuItem"), HandlerType::MENU_ITEM_TAP);
}

int tolua_stage_MenuItem_unregisterScriptTapHandler(lua_State* L) {
    return unregisterHandler(L, lw::self<stage::MenuItem>(L, "st.MenuItem"), HandlerType::MENU_ITEM_TAP);
}

int tolua_stage_Scheduler_scheduleScriptFunc(lua_State* L) {
    auto* scheduler = lw::self<stage::Scheduler>(L, "st.Scheduler");
    if (!scheduler || lua_gettop(L) != 4 || !lua_isfunction(L, 2)) return 0;
    float interval = stage::luaReadFloat(L, 3);
    bool paused = tolua_toboolean(L, 4, 0) != 0;
    int handler = stage::luaTakeFunction(L, 2);
    // Returns the scheduler's entry id, not the function id. This is the number
    // unscheduleScriptEntry expects.
    lua_pushnumber(L, scheduler->scheduleScriptFunc(static_cast<unsigned int>(handler), interval, paused));
    return 1;
}

int tolua_stage_Scheduler_unscheduleScriptEntry(lua_State* L) {
    auto* scheduler = lw::self<stage::Scheduler>(L, "st.Scheduler");
    if (!scheduler || lua_gettop(L) != 2) return 0;
    // An id outside the unsigned range names no entry.
    double id = lua_isnumber(L, 2) ? lua_tonumber(L, 2) : 0.0;
    // The range is tested on the double because converting one outside the unsigned range is
    // undefined in C++. With 32-bit unsigned, 0, -1 and 4294967296 are ignored, and 7.9 names
    // entry 7.
    if (id >= 1.0 && id <= static_cast<double>(UINT_MAX)) scheduler->unscheduleScriptEntry(static_cast<unsigned int>(id));
    return 0;
}

int tolua_stage_CallFunc_create(lua_State* L) {
    const int top = lua_gettop(L);
    // Index 1 is the class, 2 the function and 3 the optional data, so the count is 2 or 3.
    if ((top != 2 && top != 3) || !lua_isfunction(L, 2)) return 0;
    auto* action = new (std::nothrow) stage::LuaCallFunc();
    if (!action) return 0;
    lua_State* main = stage::luaMainState(L);
    std::shared_ptr<CallFuncData> data;
    if (top == 3) {
        lua_pushvalue(L, 3);
        // luaL_ref pops the copy pushed above. The registry is shared by all coroutines of a
        // state, so a reference made through L can be released through main. A nil gives
        // LUA_REFNIL: the run then reads back nil, drops it and passes the target alone.
        data = std::make_shared<CallFuncData>(main, luaL_ref(L, LUA_REGISTRYINDEX));
    }
    action->initWithFunction([main, data](void* running, stage::Node* target) {
        // Locals: the script may destroy the action, and this function object with it.
        lua_State* state = main;
        std::shared_ptr<CallFuncData> kept = data;
        runCallFunc(running, target, state, kept);
    });
    action->autorelease();
    // Recorded under the action's address, which is where runCallFunc looks for it.
    handlers()->addObjectHandler(action, stage::luaTakeFunction(L, 2), HandlerType::CALL_FUNC);
    stage::luaPushEngineObject(L, action, "st.CallFunc");
    return 1;
}

int tolua_stage_TextureCache_addImageAsync(lua_State* L) {
    auto* cache = lw::self<stage::TextureCache>(L, "st.TextureCache");
    if (!cache || lua_gettop(L) != 3 || !lua_isfunction(L, 3)) return 0;
    const char* path = tolua_tostring(L, 2, "");
    int handler = stage::luaTakeFunction(L, 3);
    lua_State* main = stage::luaMainState(L);
    // The texture is pushed once loading reports back, and callOnce then releases the function.
    cache->addImageAsync(path ? path : "", [main, handler](stage::Texture2D* texture) {
        callOnce(main, handler, [texture](lua_State* state) {
            stage::luaPushEngineObject(state, texture, "st.Texture2D");
            return 1;
        });
    });
    return 0;
}

int tolua_stage_utils_captureScreen(lua_State* L) {
    if (!lua_isfunction(L, 2)) return 0;
    const char* fileName = tolua_tostring(L, 3, "");
    int handler = stage::luaTakeFunction(L, 2);
    lua_State* main = stage::luaMainState(L);
    // The function gets two arguments, the success flag and the file name, and is released after
    // that one call.
    stage::utils::captureScreen(
        [main, handler](bool succeeded, const std::string& outputFile) {
            callOnce(main, handler, [succeeded, outputFile](lua_State* state) {
                lua_pushboolean(state, succeeded);
                lua_pushlstring(state, outputFile.data(), outputFile.size());
                return 2;
            });
        },
        fileName ? fileName : "");
    return 0;
}

int tolua_stage_Console_addCommand(lua_State* L) {
    auto* console = lw::self<stage::Console>(L, "st.Console");
    stage::ValueMap definition;
    if (!console || lua_gettop(L) != 3 || !lua_isfunction(L, 3) || !luaval_to_stvaluemap(L, 2, &definition)) return 0;
    // A key missing from the script's table gives an empty string, so neither name nor help is
    // required here.
    auto field = [&definition](const char* key) {
        auto found = definition.find(key);
        return found != definition.end() ? found->second.asString() : std::string();
    };
    int handler = stage::luaTakeFunction(L, 3);
    // A command can be entered many times, so the id is not released after a run as in callOnce;
    // it is recorded under the console instead.
    handlers()->addCustomHandler(console, handler);
    lua_State* main = stage::luaMainState(L);
    stage::Console::Command command;
    command.name = field("name");
    command.help = field("help");
    // The console reads commands on its own thread; scripts run on the main thread only.
    // The command's prompt follows what the function sends.
    command.onMainThread = true;
    command.callback = [main, handler](int client, const std::string& args) {
        stage::LuaStack* stack = stage::luaStackFor(main);
        if (!stack) return;
        // The client's number: it names the connection, never another client after it left.
        lua_pushnumber(main, client);
        // Pushed with its length, so text with embedded zero bytes arrives whole.
        lua_pushlstring(main, args.data(), args.size());
        stack->executeFunctionByHandler(handler, 2);
    };
    console->addCommand(command);
    return 0;
}
