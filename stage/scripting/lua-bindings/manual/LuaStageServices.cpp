// Hand-written parts of the file-utility and user-default script types.
#include "stage/scripting/lua-bindings/manual/LuaStageHandWritten.h"

#include "stage/scripting/lua-bindings/manual/LuaBindingConventions.h"
#include "stage/scripting/lua-bindings/manual/LuaStageSelf.h"

using namespace stage;

FileUtils* stage::luaLiveFileUtils(lua_State* L) {
    FileUtils* live = FileUtils::existingInstance();
    return live && lua_touserdata(L, 1) && tolua_tousertype(L, 1, nullptr) == live ? live : nullptr;
}

UserDefault* stage::luaLiveUserDefault(lua_State* L) {
    UserDefault* live = UserDefault::existingInstance();
    return live && lua_touserdata(L, 1) && tolua_tousertype(L, 1, nullptr) == live ? live : nullptr;
}

int lua_stage_FileUtils_getInstance(lua_State* L) {
    if (luaArgumentCount(L) != 0) return 0;
    // Not reference counted: a plain push, without an object id.
    tolua_pushusertype_internal(L, FileUtils::getInstance(), "st.FileUtils", 0);
    return 1;
}

