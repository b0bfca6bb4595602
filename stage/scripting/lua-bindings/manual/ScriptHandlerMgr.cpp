/*
 * Keeps the script functions registered for native objects in a map from object address to a list
 * of kind and function id pairs, and exposes that map to Lua. A script fetches the shared instance
 * and passes it an object, a function and a kind number. The binding swaps the function for an id
 * through toluafix_ref_function, and the registry holds that id until the pair is replaced or
 * removed, when it goes back to LuaEngine. The map compares addresses and does not keep objects
 * alive, so an object's handlers must be removed before its address can belong to another object.
 */
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"

#include "stage/scripting/lua-bindings/manual/LuaBindingConventions.h"
#include "stage/scripting/lua-bindings/manual/LuaCallbackSupport.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

#include <algorithm>

namespace stage {

ScriptHandlerMgr* ScriptHandlerMgr::_scriptHandlerMgr = nullptr;

namespace {

void releaseFunction(int handler) { LuaEngine::getInstance()->removeScriptHandler(handler); }

}  // namespace

ScriptHandlerMgr* ScriptHandlerMgr::getInstance() {
    if (!_scriptHandlerMgr) _scriptHandlerMgr = new ScriptHandlerMgr();
    return _scriptHandlerMgr;
}

ScriptHandlerMgr::~ScriptHandlerMgr() = default;

void ScriptHandlerMgr::addObjectHandler(void* object, int handler, HandlerType type) {
    if (!object) return;
    // The stored id of this kind is released here, so handler must be a different id.
    // toluafix_ref_function makes a new one at every call, even for the same function.
    removeObjectHandler(object, type);
    _mapObjectHandlers[object].emplace_back(type, handler);
}

void ScriptHandlerMgr::removeObjectHandler(void* object, HandlerType type) {
    if (!object || _mapObjectHandlers.empty()) return;
    auto entry = _mapObjectHandlers.find(object);
    if (entry == _mapObjectHandlers.end()) return;
    VecHandlerPairs& pairs = entry->second;
    auto pair = std::find_if(pairs.begin(), pairs.end(), [type](const HandlerPair& p) { return p.first == type; });
    if (pair == pairs.end()) return;
    // The id is copied out because erase invalidates the iterator, and released only once the
    // registry no longer lists it.
    int handler = pair->second;
    pairs.erase(pair);
    releaseFunction(handler);
}

int ScriptHandlerMgr::getObjectHandler(void* object, HandlerType type) {
    if (!object || _mapObjectHandlers.empty()) return 0;
    // Uses find rather than operator[], which would create an empty entry that hasObjectEntry then
    // reports.
    auto entry = _mapObjectHandlers.find(object);
    if (entry == _mapObjectHandlers.end()) return 0;
    for (const HandlerPair& pair : entry->second)
        if (pair.first == type) return pair.second;
    // Ids from toluafix_ref_function start at 1, so 0 can stand for no function.
    return 0;
}

void ScriptHandlerMgr::removeObjectAllHandlers(void* object) {
    if (!object || _mapObjectHandlers.empty()) return;
    auto entry = _mapObjectHandlers.find(object);
    if (entry == _mapObjectHandlers.end()) return;
    // Taken out first: the releases must not see a half-emptied entry.
    VecHandlerPairs pairs = std::move(entry->second);
    // A handler registered for this object during the releases below would start a new entry and
    // survive them.
    _mapObjectHandlers.erase(entry);
    for (const HandlerPair& pair : pairs) releaseFunction(pair.second);
}

ScriptHandlerMgr::HandlerType ScriptHandlerMgr::addCustomHandler(void* object, int handler) {
    // Nothing is stored for a null object, yet the result equals the first custom kind, so it does
    // not tell the two cases apart.
    if (!object) return HandlerType::CUSTOM_BEGIN;
    int next = static_cast<int>(HandlerType::CUSTOM_BEGIN);
    VecHandlerPairs& pairs = _mapObjectHandlers[object];
    // With kinds 0, 10000 and 10002, next goes 10000, 10001, 10003: ordinary kinds never raise it
    // and gaps stay unfilled. Once 10002 is removed, the next call gives 10001, so the number of a
    // removed highest kind can come back.
    for (const HandlerPair& pair : pairs) next = std::max(next, static_cast<int>(pair.first) + 1);
    auto type = static_cast<HandlerType>(next);
    pairs.emplace_back(type, handler);
    return type;
}

}  // namespace stage

// ---- script class "ScriptHandlerMgr" ----

using namespace stage;

namespace {

int tolua_Stage_ScriptHandlerMgr_getInstance00(lua_State* L) {
    luaCheckArguments(L, "getInstance", {luaArgUserTable("ScriptHandlerMgr")});
    tolua_pushusertype(L, ScriptHandlerMgr::getInstance(), "ScriptHandlerMgr");
    return 1;
}

// The three instance functions answer 1 without pushing: the script gets its last
// argument back.
int tolua_Stage_ScriptHandlerMgr_registerScriptHandler00(lua_State* L) {
    luaCheckArguments(L, "registerScriptHandler",
                      {luaArgUserType("ScriptHandlerMgr"), luaArgUserType("st.Ref"), luaArgFunction(), luaArgNumber()});
    auto* self = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    if (!self) {
        tolua_error(L, "invalid 'scriptHanlderMgr' in function 'tolua_Stage_ScriptHandlerMgr_registerScriptHandler00'\n",
                    nullptr);
        // tolua_error raises a Lua error and does not come back, so this return only satisfies the
        // compiler.
        return 0;
    }
    void* object = tolua_tousertype(L, 2, nullptr);
    int handler = toluafix_ref_function(L, 3, 0);
    // The number is cast without a range check, so a custom kind from addCustomHandler works here
    // as well.
    auto type = static_cast<ScriptHandlerMgr::HandlerType>(luaReadInt(L, 4));
    self->addObjectHandler(object, handler, type);
    return 1;
}

int tolua_Stage_ScriptHandlerMgr_unregisterScriptHandler00(lua_State* L) {
    luaCheckArguments(L, "unregisterScriptHandler",
                      {luaArgUserType("ScriptHandlerMgr"), luaArgUserType("st.Ref"), luaArgNumber()});
    auto* self = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    if (!self) {
        tolua_error(L,
                    "invalid 'scriptHanlderMgr' in function 'tolua_Stage_ScriptHandlerMgr_unregisterScriptHandler00'\n",
                    nullptr);
        return 0;
    }
    void* object = tolua_tousertype(L, 2, nullptr);
    auto type = static_cast<ScriptHandlerMgr::HandlerType>(luaReadInt(L, 3));
    // A kind the object does not have is ignored, so scripts may unregister twice.
    self->removeObjectHandler(object, type);
    return 1;
}

int tolua_Stage_ScriptHandlerMgr_removeObjectAllHandlers00(lua_State* L) {
    luaCheckArguments(L, "removeObjectAllHandlers", {luaArgUserType("ScriptHandlerMgr"), luaArgUserType("st.Ref")});
    auto* self = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    if (!self) {
        tolua_error(L,
                    "invalid 'scriptHanlderMgr' in function 'tolua_Stage_ScriptHandlerMgr_removeObjectAllHandlers00'\n",
                    nullptr);
        return 0;
    }
    self->removeObjectAllHandlers(tolua_tousertype(L, 2, nullptr));
    // The last argument is the object here, so that is what the script gets back.
    return 1;
}

}  // namespace

int tolua_script_handler_mgr_open(lua_State* L) {
    tolua_open(L);
    // Type names are registered before tolua_cclass, which looks up their metatables by name.
    tolua_usertype(L, "ScheduleHandlerDelegate");
    tolua_usertype(L, "ScriptHandlerMgr");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // The empty base name means no parent class, and the null collector keeps Lua's garbage
    // collection from deleting the shared instance.
    tolua_cclass(L, "ScriptHandlerMgr", "ScriptHandlerMgr", "", nullptr);
    tolua_beginmodule(L, "ScriptHandlerMgr");
    tolua_function(L, "getInstance", tolua_Stage_ScriptHandlerMgr_getInstance00);
    tolua_function(L, "registerScriptHandler", tolua_Stage_ScriptHandlerMgr_registerScriptHandler00);
    tolua_function(L, "unregisterScriptHandler", tolua_Stage_ScriptHandlerMgr_unregisterScriptHandler00);
    tolua_function(L, "removeObjectAllHandlers", tolua_Stage_ScriptHandlerMgr_removeObjectAllHandlers00);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
