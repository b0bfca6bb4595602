#include "stage/scripting/lua-bindings/manual/LuaWords.h"

namespace stage::lua_words {

void* selfAddress(lua_State* L, const char* type) {
    tolua_Error err;
    if (lua_type(L, 1) != LUA_TUSERDATA || !tolua_isusertype(L, 1, type, 0, &err)) return nullptr;
    return tolua_tousertype(L, 1, nullptr);
}

}  // namespace stage::lua_words
