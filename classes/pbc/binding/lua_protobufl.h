#pragma once
// The script module "protobufl": the low-level protobuf codec for scripts.
extern "C" {
#include <lua.h>
}

// Registers the global table "protobufl" (also package.loaded.protobufl); returns 1.
int luaopen_protobufl(lua_State* L);
