#include "LuaChunks.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
}

namespace stage::test {

void runLuaChunk(lua_State* L, const std::string& code) {
    int top = lua_gettop(L);
    ASSERT_EQ(luaL_loadstring(L, code.c_str()), 0) << lua_tostring(L, -1);
    if (lua_pcall(L, 0, 0, 0) != 0) ADD_FAILURE() << lua_tostring(L, -1);
    lua_settop(L, top);
}

std::vector<std::string> collectedLuaErrors(lua_State* L) {
    std::vector<std::string> list;
    lua_getglobal(L, "errors");
    for (int i = 1; lua_istable(L, -1); ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        list.push_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return list;
}

}  // namespace stage::test
