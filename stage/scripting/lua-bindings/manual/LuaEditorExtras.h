#pragma once

// Script functions as armature movement, frame and loading listeners and as timeline
// frame listeners, the bone's ignore-movement flag, and the two timeline singletons.

extern "C" {
#include <lua.h>
}

int register_all_stage_editor_manual(lua_State* L);
