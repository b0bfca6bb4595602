#pragma once

// Script functions that nodes, menu items, schedulers, call actions, the texture cache,
// screen capture and the console keep: the hand-written functions of module "st" that
// take them. Each follows the overload convention: a call whose object, argument count or
// conversions do not fit returns no results, changes nothing and takes no function id.

extern "C" {
#include <lua.h>
}

// st.Node
int tolua_stage_Node_registerScriptHandler(lua_State* L);       // (fn): node events, kind 0
int tolua_stage_Node_unregisterScriptHandler(lua_State* L);     // ()
int tolua_stage_Node_scheduleUpdateWithPriorityLua(lua_State* L);  // (fn, priority)
int tolua_stage_Node_unscheduleUpdate(lua_State* L);            // ()
// (name, fn): fn gets each matching child; a non-zero result stops the search. The
// function id is released when the enumeration ends.
int tolua_stage_Node_enumerateChildren(lua_State* L);

// st.MenuItem: (fn) taps, kind 1; () removes it.
int tolua_stage_MenuItem_registerScriptTapHandler(lua_State* L);
int tolua_stage_MenuItem_unregisterScriptTapHandler(lua_State* L);

// st.Scheduler: (fn, interval seconds, paused) -> entry id; (entry id).
int tolua_stage_Scheduler_scheduleScriptFunc(lua_State* L);
int tolua_stage_Scheduler_unscheduleScriptEntry(lua_State* L);

// st.CallFunc.create(fn[, data]): data (a table) reaches fn on the first run only.
int tolua_stage_CallFunc_create(lua_State* L);

// st.TextureCache:addImageAsync(path, fn): fn(texture or nil) once, then released.
int tolua_stage_TextureCache_addImageAsync(lua_State* L);

// st.utils:captureScreen(fn, fileName): fn(succeeded, path) once, then released.
int tolua_stage_utils_captureScreen(lua_State* L);

// st.Console:addCommand({name = ..., help = ...}, fn): fn(client, args) on the main thread.
int tolua_stage_Console_addCommand(lua_State* L);
