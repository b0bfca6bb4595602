#pragma once
// The script module "utils": file digest, directory creation, zip members, UTF-8
// stepping and the build mode.
extern "C" {
#include <lua.h>
}

namespace custom_utils {
int utils_md5_file(lua_State* L);
int utils_create_dir(lua_State* L);
int utils_unzip(lua_State* L);
int utils_utf8_iter(lua_State* L);
int utils_mode(lua_State* L);
}  // namespace custom_utils

// Registers the global table "utils" (also package.loaded.utils); returns 1.
int luaopen_utils(lua_State* L);
