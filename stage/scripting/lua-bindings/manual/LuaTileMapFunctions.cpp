#include "stage/scripting/lua-bindings/manual/LuaTileMapFunctions.h"

#include "stage/tilemaps/TMXLayer.h"
#include "stage/tilemaps/TMXTiledMap.h"
#include "stage/scripting/lua-bindings/manual/LuaTileMapGuards.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace lw = stage::lua_words;

int tolua_stage_TMXLayer_getTileGIDAt(lua_State* L) {
    auto* self = lw::self<stage::TMXLayer>(L, "st.TMXLayer");
    const int count = stage::luaArgumentCount(L);
    stage::Vec2 cell;
    int unused = 0;
    if (!self || count < 1 || count > 2 || !luaval_to_vec2(L, 2, &cell)) return 0;
    if (count == 2 && !luaval_to_int32(L, 3, &unused)) return 0;
    // A cell outside the layer's data is refused: one nil, as the generated getters give.
    if (!lw::cellOfLayer(self, cell)) {
        lua_pushnil(L);
        return 1;
    }
    stage::TMXTileFlags flags = static_cast<stage::TMXTileFlags>(0);
    const uint32_t gid = self->getTileGIDAt(cell, count == 2 ? &flags : nullptr);
    lua_pushnumber(L, gid);
    // The flag bits as a signed 32-bit number: the horizontal-flip bit reads negative.
    lua_pushnumber(L, static_cast<int32_t>(static_cast<uint32_t>(flags)));
    return 2;
}

int tolua_stage_TMXLayer_setTiles(lua_State* L) {
    auto* self = lw::self<stage::TMXLayer>(L, "st.TMXLayer");
    if (!self || stage::luaArgumentCount(L) != 1 || !lua_istable(L, 2)) return 0;
    const size_t length = lua_objlen(L, 2);
    if (length == 0) return 0;
    // The layer reads one GID per cell of its size: the array has that many, zeros after
    // a shorter table, the table's tail left out when it is longer.
    const stage::Size& size = self->getLayerSize();
    const double width = std::floor(size.width), height = std::floor(size.height);
    if (!(width > 0 && height > 0) || width * height > static_cast<double>(stage::kTMXMaxLayerCells)) return 0;
    const auto cells = static_cast<size_t>(width * height);
    auto* tiles = static_cast<uint32_t*>(std::calloc(cells, sizeof(uint32_t)));
    if (tiles == nullptr) return 0;
    for (size_t i = 0; i < cells && i < length; ++i) {
        lua_rawgeti(L, 2, static_cast<int>(i + 1));
        unsigned int gid = 0;
        luaval_to_uint32(L, -1, &gid);
        lua_pop(L, 1);
        tiles[i] = gid;
    }
    self->setTiles(tiles);
    return 0;
}

int tolua_stage_TMXTiledMap_getPropertiesForGID(lua_State* L) {
    auto* self = lw::self<stage::TMXTiledMap>(L, "st.TMXTiledMap");
    int gid = 0;
    if (!self || stage::luaArgumentCount(L) != 1 || !luaval_to_int32(L, 2, &gid)) return 0;
    lw::pushValue(L, self->getPropertiesForGID(gid));
    return 1;
}
