#pragma once

// A script function id kept by an engine callback. Callbacks are copied freely (widgets
// clone them, std::function copies them), so the id is shared and released with the last
// copy: a listener that is replaced, or whose object is destroyed, leaves nothing behind
// in the script registry.

#include "stage/scripting/lua-bindings/manual/LuaCallbackSupport.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

#include <memory>

namespace stage {

class LuaHeldFunction {
public:
    // The function at lo with a new id (id 0 when lo holds no function).
    static std::shared_ptr<LuaHeldFunction> take(lua_State* L, int lo) {
        return std::make_shared<LuaHeldFunction>(luaMainState(L), luaTakeFunction(L, lo));
    }

    LuaHeldFunction(lua_State* main, int id) : _main(main), _id(id) {}
    LuaHeldFunction(const LuaHeldFunction&) = delete;
    LuaHeldFunction& operator=(const LuaHeldFunction&) = delete;
    ~LuaHeldFunction() {
        if (_id && luaStackFor(_main)) toluafix_remove_function_by_refid(_main, _id);
    }

    int id() const { return _id; }
    // The stack to call on; null once the engine that took the id is gone.
    LuaStack* stack() const { return luaStackFor(_main); }

private:
    lua_State* _main;
    int _id;
};

// Argument 1 as a live object of type (or of a type derived from it); raises a script
// error naming the method otherwise (does not return).
template <class T>
T* luaMethodSelf(lua_State* L, const char* type, const char* method) {
    auto* self = lua_words::self<T>(L, type);
    if (!self) luaInvalidSelfError(L, method);
    return self;
}

// For the class functions: argument 1 must be the class table registered under type;
// raises a script error naming the method otherwise (does not return).
inline void luaClassSelf(lua_State* L, const char* type, const char* method) {
    luaL_getmetatable(L, type);
    const bool classTable = lua_istable(L, -1) && lua_rawequal(L, 1, -1);
    lua_pop(L, 1);
    if (!classTable) luaInvalidSelfError(L, method);
}

// Adds the functions to the class table registered under type; a missing table is skipped.
inline void luaAddMethods(lua_State* L, const char* type, const luaL_Reg* methods) {
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        for (const luaL_Reg* method = methods; method->name; ++method) {
            lua_pushstring(L, method->name);
            lua_pushcfunction(L, method->func);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
}

}  // namespace stage
