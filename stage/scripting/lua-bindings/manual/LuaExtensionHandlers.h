#pragma once

extern "C" {
#include <lua.h>
}

// Adds the hand-written methods of the extension classes that take script functions:
// control, edit box and asset updater handlers, the builder reader's load and animation
// callbacks, and the scroll and table view adapters. Returns 0.
int register_all_stage_extension_manual(lua_State* L);
