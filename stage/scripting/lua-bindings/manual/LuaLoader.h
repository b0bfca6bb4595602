#pragma once

extern "C" {
#include <lua.h>
}

// The engine's module searcher, in place 2 of package.loaders (after the preload
// searcher). For each entry of package.path it tries prefix + name + ".luac", then
// ".lua", through the engine's file lookup; a name with dots is then tried with the dots
// as folders. The first file found is compiled through the owning stack (deciphered when
// a key is set). Returns the chunk, or the load error text, or nothing when no file was
// found.
int stage_lua_loader(lua_State* L);
