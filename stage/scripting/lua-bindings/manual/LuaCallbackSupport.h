#pragma once

// Small pieces shared by the hand-written bindings that keep script functions: taking a
// function id, reading numbers the way the bindings read them (without undefined
// conversions), and reaching the engine's stack from a native callback that may run
// after the script state it was made for has gone.

#include "stage/foundation/Ref.h"
#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

extern "C" {
#include <lua.h>
}

#include <cfloat>
#include <cmath>

namespace stage {

// A new function id for the function at lo; 0 (nothing taken) when lo holds no function.
inline int luaTakeFunction(lua_State* L, int lo) { return lua_isfunction(L, lo) ? toluafix_ref_function(L, lo, 0) : 0; }

// A number argument truncated to int (tolua_tonumber's default 0 for a non-number;
// clamped, NaN as 0).
inline int luaReadInt(lua_State* L, int lo) {
    int value = 0;
    luaval_to_int32(L, lo, &value);
    return value;
}

// A number argument narrowed to float (0 for a non-number, clamped to the float range,
// NaN as 0).
inline float luaReadFloat(lua_State* L, int lo) {
    double value = lua_isnumber(L, lo) ? lua_tonumber(L, lo) : 0.0;
    if (std::isnan(value)) return 0.0f;
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

// The main state of the stack L belongs to (L may be a coroutine): what a native callback
// keeps to find its stack again.
inline lua_State* luaMainState(lua_State* L) {
    LuaStack* stack = LuaStack::fromState(L);
    return stack ? stack->getLuaState() : L;
}

// The engine's stack when it still runs the state main (from luaMainState); null once
// that engine is gone, so that late native callbacks call nothing.
inline LuaStack* luaStackFor(lua_State* main) {
    LuaEngine* engine = LuaEngine::_defaultEngine;
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    return stack && stack->getLuaState() == main ? stack : nullptr;
}

// The running Lua engine, or null (native callbacks of listeners).
inline LuaEngine* luaRunningEngine() { return LuaEngine::_defaultEngine; }

// Pushes an engine object (nil for null) under type, keeping its script identity.
inline void luaPushEngineObject(lua_State* L, Ref* object, const char* type) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    toluafix_pushusertype_stobject(L, static_cast<int>(object->_ID), &object->_luaID, object, type);
}

}  // namespace stage
