#pragma once

extern "C" {
#include <lua.h>
}

// Puts the socket and file-system C modules into package.preload: "socket.core",
// "mime.core" (their Lua halves come from the Lua path) and "lfs". Leaves the stack as it
// found it.
void luaopen_lua_extensions(lua_State* L);
