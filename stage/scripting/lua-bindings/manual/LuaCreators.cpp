#include "stage/scripting/lua-bindings/manual/LuaCreators.h"

int tolua_stage_MenuItemImage_create(lua_State*) { return 0; }
int tolua_stage_MenuItemLabel_create(lua_State*) { return 0; }
int tolua_stage_MenuItemFont_create(lua_State*) { return 0; }
int tolua_stage_MenuItemSprite_create(lua_State*) { return 0; }
int tolua_stage_MenuItemToggle_create(lua_State*) { return 0; }
int tolua_stage_Menu_create(lua_State*) { return 0; }
int tolua_stage_Menu_alignItemsInRows(lua_State*) { return 0; }
int tolua_stage_Menu_alignItemsInColumns(lua_State*) { return 0; }
int tolua_stage_Sequence_create(lua_State*) { return 0; }
int tolua_stage_Spawn_create(lua_State*) { return 0; }
int tolua_stage_CardinalSplineBy_create(lua_State*) { return 0; }
int tolua_stage_CatmullRomBy_create(lua_State*) { return 0; }
int tolua_stage_CatmullRomTo_create(lua_State*) { return 0; }
int tolua_stage_BezierBy_create(lua_State*) { return 0; }
int tolua_stage_BezierTo_create(lua_State*) { return 0; }
int tolua_stage_LayerMultiplex_create(lua_State*) { return 0; }
int tolua_stage_Label_createWithTTF00(lua_State*) { return 0; }
int tolua_stage_Label_createWithTTF01(lua_State*) { return 0; }
