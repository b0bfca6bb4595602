/*
 * Numbers Lua functions through two tables in the Lua registry: one maps the function itself to
 * its id, the other maps that id to its retain count. Being a key there is a strong reference, so
 * the collector cannot free the function while its entry stays. The tables belong to one Lua
 * state, while the id counter is static and shared by all states.
 */
#include "stage/scripting/lua-bindings/manual/LuaBridge.h"

namespace stage {

lua_State* LuaBridge::s_luaState = nullptr;
int LuaBridge::s_newFunctionId = 0;

namespace {

const char* const kFunctionIds = "lua_bridge_function_id";
const char* const kRetainCounts = "lua_bridge_function_id_retain";

// Pushes the registry table of that name, creating it when it is missing.
void pushRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

}  // namespace

int LuaBridge::retainLuaFunction(lua_State* L, int functionIndex, int* retainCountOut) {
    const int top = lua_gettop(L);
    // Made absolute because the pushes below move the top: with top 3, index -1 becomes 3.
    // Pseudo-indices do not shift and pass unchanged.
    const int function = (functionIndex < 0 && functionIndex > LUA_REGISTRYINDEX) ? top + functionIndex + 1
                                                                                  : functionIndex;
    pushRegistryTable(L, kFunctionIds);   // ids
    pushRegistryTable(L, kRetainCounts);  // ids counts

    int functionId = 0;
    lua_pushvalue(L, function);
    lua_rawget(L, -3);  // ids counts id
    if (lua_isnumber(L, -1)) {
        functionId = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
    } else {
        lua_pop(L, 1);
        // The counter starts at 0, so the first id is 1.
        functionId = ++s_newFunctionId;
        lua_pushvalue(L, function);
        lua_pushinteger(L, functionId);
        lua_rawset(L, -4);
    }

    lua_pushinteger(L, functionId);
    lua_rawget(L, -2);  // ids counts count
    int retainCount = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0;
    lua_pop(L, 1);
    ++retainCount;
    lua_pushinteger(L, functionId);
    lua_pushinteger(L, retainCount);
    lua_rawset(L, -3);

    lua_settop(L, top);
    if (retainCountOut) *retainCountOut = retainCount;
    return functionId;
}

}  // namespace stage
