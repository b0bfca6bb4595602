#pragma once
// The script table "LuaObjcBridge": calls class methods of the native class registry
// (stage/platform/linux/ClassRegistry.h) by class and method name.
#include "stage/platform/linux/BridgeValue.h"

extern "C" {
#include <lua.h>
}

namespace stage {

class LuaObjcBridge {
public:
    // Stores L as LuaBridge::s_luaState and sets the global "LuaObjcBridge" with its
    // function "callStaticMethod".
    static int luaopen_luaoc(lua_State* L);
    // callStaticMethod(class, method, args): true and the converted result, or false and
    // -1 (bad arguments), -2 (no class), -3 (no selector), -4 (native exception) or -5
    // (no such method). Always returns 2.
    static int callObjcStaticMethod(lua_State* L);
    // Pushes one Lua value for a returned object (nil, boolean, number, text or table).
    static void pushValue(lua_State* L, const BridgeValue& object);
};

}  // namespace stage
