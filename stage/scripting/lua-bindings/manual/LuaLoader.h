#pragma once

extern "C" {
#include <lua.h>
}

// The engine's module searcher, in place 2 of package.loaders (after the preload
// searcher). For each entry of package.path it tries prefix + name + ".luac", then
// ".lua", through the engine's file lookup; dots in the name stay dots ("a.b" is the
// file "a.b.lua", never "a/b.lua"). The first file found is compiled through the owning stack (deciphered when
// a key is set). Returns the chunk, or the load error text, or nothing when no file was
// found.
int stage_lua_loader(lua_State* L);
