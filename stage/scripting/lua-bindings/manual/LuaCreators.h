#pragma once

// Script creators that take a variable number of objects, point tables or one of two
// argument lists. Each returns no result when the call fits none of its forms.

extern "C" {
#include <lua.h>
}

int tolua_stage_MenuItemImage_create(lua_State* L);
int tolua_stage_MenuItemLabel_create(lua_State* L);
int tolua_stage_MenuItemFont_create(lua_State* L);
int tolua_stage_MenuItemSprite_create(lua_State* L);
int tolua_stage_MenuItemToggle_create(lua_State* L);
int tolua_stage_Menu_create(lua_State* L);
int tolua_stage_Menu_alignItemsInRows(lua_State* L);
int tolua_stage_Menu_alignItemsInColumns(lua_State* L);
int tolua_stage_Sequence_create(lua_State* L);
int tolua_stage_Spawn_create(lua_State* L);
int tolua_stage_CardinalSplineBy_create(lua_State* L);
int tolua_stage_CatmullRomBy_create(lua_State* L);
int tolua_stage_CatmullRomTo_create(lua_State* L);
int tolua_stage_BezierBy_create(lua_State* L);
int tolua_stage_BezierTo_create(lua_State* L);
int tolua_stage_LayerMultiplex_create(lua_State* L);
// (ttfConfig, text[, hAlignment[, maxLineWidth]])
int tolua_stage_Label_createWithTTF00(lua_State* L);
// (text, fontFile, fontSize[, dimensions[, hAlignment[, vAlignment]]]); any other call
// goes on to the configuration form.
int tolua_stage_Label_createWithTTF01(lua_State* L);
