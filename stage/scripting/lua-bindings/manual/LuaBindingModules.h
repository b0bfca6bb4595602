#pragma once

extern "C" {
#include <lua.h>
}

namespace stage {

// Registers every script binding module of the engine, in their fixed order (later ones
// may add to or replace functions of earlier ones).
void registerLuaBindingModules(lua_State* L);

}  // namespace stage
