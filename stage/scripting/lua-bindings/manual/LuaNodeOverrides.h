#pragma once

// Script forms of node geometry, node lists, console output, files, settings and a few
// action queries whose engine methods use out-parameters or arrays.

extern "C" {
#include <lua.h>
}

int tolua_stage_Node_getPosition(lua_State* L);
int tolua_stage_Node_setContentSize(lua_State* L);
int tolua_stage_Node_setAnchorPoint(lua_State* L);
int tolua_stage_SpriteBatchNode_getDescendants(lua_State* L);
int tolua_stage_FileUtils_getStringFromFile(lua_State* L);
int tolua_stage_UserDefault_getInstance(lua_State* L);
int tolua_stage_ActionCamera_reverse(lua_State* L);
int tolua_stage_GridAction_reverse(lua_State* L);
int tolua_stage_OrbitCamera_sphericalRadius(lua_State* L);
int tolua_stage_Console_wait(lua_State* L);
int tolua_stage_Console_send(lua_State* L);
int tolua_stage_Application_isIOS64bit(lua_State* L);
// utils.findChildren (node, name), called on the "utils" table.
int tolua_stage_utils_findChildren(lua_State* L);

#include <cstdint>

// The longest a script's console wait blocks, in seconds.
constexpr double kConsoleWaitMaxSeconds = 60;

// The whole seconds of a console wait as milliseconds, clamped to the maximum; 0 (no
// wait) for a negative number or NaN.
int64_t consoleWaitMilliseconds(double seconds);
