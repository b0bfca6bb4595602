#pragma once
// The script module "net": the game's TCP client for scripts. Opened once at start-up.
extern "C" {
#include <lua.h>
}

// Registers the handle metatables "_dg_net_handle" and "_dg_conn_handle" and the global
// table "net" (also package.loaded.net); returns 1.
int luaopen_net(lua_State* L);
