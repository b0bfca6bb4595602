#pragma once

extern "C" {
#include <lua.h>
}

// Both searchers take a file found through a library entry of package.path (an absolute
// entry it held when the stack started: the folders of the installed Lua libraries) as
// plain script text even with a key set; precompiled chunks are refused there too.

// The engine's module searcher, in place 2 of package.loaders (after the preload
// searcher). It looks in the game's own folders first (the search paths of the file
// lookup: the game folder, the writable "__data__/" folder), whatever package.path
// holds, then through each entry of package.path; for each it tries prefix + name +
// ".luac", then ".lua", through the engine's file lookup. An entry's prefix is its text
// up to "?.lua" with a leading "./" cut, so relative entries are folders of the game's
// folders, never of the working folder (entries with an empty prefix add nothing). Dots
// in the name stay dots ("a.b" is the file "a.b.lua", never "a/b.lua"). The first file
// found is compiled through the owning stack (deciphered when a key is set) and returned
// as the chunk. No file found (or it held no data): it returns require's "no file" lines
// for every path it looked at in the game's folders, so a missing module's error names
// them before Lua's own list. A found file that cannot be compiled (a precompiled chunk,
// or with a key set a file not enciphered with it) raises the load error, so require
// stops there and no later searcher loads the module in its place.
int stage_lua_loader(lua_State* L);

// Lua's own file searcher under the engine's load rules, in its place in
// package.loaders: the templates of package.path with every "?" replaced by the module
// name (dots turned into "/"), opened as they stand (relative ones from the working
// folder). A file found is compiled through the owning stack like the engine's own, so
// precompiled chunks are refused and, once a key is set, so is every file not
// enciphered with it; a refusal is raised. Nothing found: the "no file" lines for
// require's message.
int stage_lua_file_searcher(lua_State* L);

// Cuts package.path and package.cpath down to their absolute entries: what Lua's own
// searchers would open relative to the working folder (a native library beside the
// launch point above all) is never loaded. The stack calls it once, after opening Lua's
// libraries (whose defaults begin with "./?.lua" and "./?.so").
void stage_lua_keep_absolute_entries(lua_State* L);

// Keeps the absolute entries of package.path as it stands as the library entries; the
// stack calls it once, before anything can change the path.
void stage_lua_keep_library_entries(lua_State* L);

// Lua's dofile and loadfile open files past the loaders above. Once a key is set these take
// their places: the file (standard input without a name) is compiled through the owning
// stack, so only text enciphered with the key loads and precompiled chunks never do; a
// refusal is loadfile's nil and message, dofile's error. Without a key they are Lua's own.
int stage_lua_dofile(lua_State* L);
int stage_lua_loadfile(lua_State* L);

// Puts the two above in place of the globals dofile and loadfile, keeping Lua's own for
// the time without a key. The stack calls it once, after opening Lua's libraries.
void stage_lua_replace_file_functions(lua_State* L);
