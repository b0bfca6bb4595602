#pragma once

// Point lists, queries with script functions, contact functions, a body's joints and the
// debug-draw constants for the physics classes of scripts.

extern "C" {
#include <lua.h>
}

int register_all_stage_physics_manual(lua_State* L);
