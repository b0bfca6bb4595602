#pragma once

// Script functions of the tile-map types that give two results or take a GID array: a
// cell's GID with its flag bits, a layer's whole tile data, and a map's tile properties.

extern "C" {
#include <lua.h>
}

int tolua_stage_TMXLayer_getTileGIDAt(lua_State* L);
int tolua_stage_TMXLayer_setTiles(lua_State* L);
int tolua_stage_TMXTiledMap_getPropertiesForGID(lua_State* L);
