#pragma once
// The script module "c_bridge": calls native class methods by name and registers the
// function that receives native action events.
extern "C" {
#include <lua.h>
}

namespace custom_utils {
int call(lua_State* L);
int register_action_cb(lua_State* L);
int unregister_action_cb(lua_State* L);
}  // namespace custom_utils

// Registers the global table "c_bridge" (also package.loaded.c_bridge); events are
// delivered on L from then on. Returns 1.
int luaopen_bridge(lua_State* L);
