#pragma once

extern "C" {
#include <lua.h>
}

namespace stage {

// Keeps Lua functions for the bridge to platform classes under bridge function ids:
// the same function always gets the same id, and each retain adds to its count.
class LuaBridge {
public:
    // Retains the function at functionIndex (relative to the stack top, negative) and
    // returns its bridge id; the new retain count goes to retainCountOut when given.
    // The stack is left as it was.
    static int retainLuaFunction(lua_State* L, int functionIndex, int* retainCountOut);

    static lua_State* s_luaState;
    static int s_newFunctionId;
};

}  // namespace stage
