/*
 * Registers the openers of the bundled C modules in package.preload, which require consults before
 * it searches any path, so a module is opened only when a script first asks for it.
 */
#include "stage/scripting/lua-bindings/manual/LuaExtensions.h"

extern "C" {
#include <lauxlib.h>

// The static C modules; their headers are not C++-ready.
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
int luaopen_lfs(lua_State* L);
}

namespace {

const luaL_Reg kPreloads[] = {
    {"socket.core", luaopen_socket_core},
    {"mime.core", luaopen_mime_core},
    {"lfs", luaopen_lfs},
    {nullptr, nullptr},
};

}  // namespace

void luaopen_lua_extensions(lua_State* L) {
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "preload");
    if (lua_istable(L, -1)) {
        for (const luaL_Reg* entry = kPreloads; entry->name; ++entry) {
            lua_pushcfunction(L, entry->func);
            lua_setfield(L, -2, entry->name);
        }
    }
    // Removes the preload value, whether or not it was a table, and the package table below it.
    lua_pop(L, 2);
}
