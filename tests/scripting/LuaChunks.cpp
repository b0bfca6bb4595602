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

std::string evalLuaChunk(lua_State* L, const std::string& code) {
    const int top = lua_gettop(L);
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_settop(L, top);
        return "<error>";
    }
    std::string text;
    for (int i = top + 1; i <= lua_gettop(L); ++i) {
        if (!text.empty()) text += " ";
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        text += lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return text;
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
