#pragma once

// The hand-written "create", "registerScriptHandler" and "clone" of the event listener
// classes of module "st". A listener's script functions live in the script handler
// registry under the listener and a handler kind; the native callbacks installed here
// find them there at each event (LuaEngine::handleEvent). Calls whose object, argument
// count or handler kind do not fit return no results and take no function id.

extern "C" {
#include <lua.h>
}

int tolua_stage_EventListenerKeyboard_create(lua_State* L);
int tolua_stage_EventListenerKeyboard_registerScriptHandler(lua_State* L);  // (fn, kind 38 or 39)
int tolua_stage_EventListenerKeyboard_clone(lua_State* L);

int tolua_stage_EventListenerTouchOneByOne_create(lua_State* L);
int tolua_stage_EventListenerTouchOneByOne_registerScriptHandler(lua_State* L);  // (fn, kind 40 to 43)
int tolua_stage_EventListenerTouchOneByOne_clone(lua_State* L);

int tolua_stage_EventListenerTouchAllAtOnce_create(lua_State* L);
int tolua_stage_EventListenerTouchAllAtOnce_registerScriptHandler(lua_State* L);  // (fn, kind 44 to 47)
int tolua_stage_EventListenerTouchAllAtOnce_clone(lua_State* L);

// create takes one argument, which is not read.
int tolua_stage_EventListenerMouse_create(lua_State* L);
int tolua_stage_EventListenerMouse_registerScriptHandler(lua_State* L);  // (fn, kind 48 to 51)
int tolua_stage_EventListenerMouse_clone(lua_State* L);

int tolua_stage_EventListenerFocus_create(lua_State* L);
int tolua_stage_EventListenerFocus_registerScriptHandler(lua_State* L);  // (fn): kind 57
int tolua_stage_EventListenerFocus_clone(lua_State* L);

int tolua_stage_EventListenerCustom_create(lua_State* L);        // (eventName, fn)
int tolua_stage_EventListenerAcceleration_create(lua_State* L);  // (fn)
