#include "stage/scripting/lua-bindings/manual/LuaWords.h"

namespace stage::lua_words {

namespace {

// Deepest base chain followed (module "st" is far shallower).
constexpr int kMaxBaseDepth = 64;

// True when the metatable on top of the stack is the class table at `classIndex` or
// derives from it (a class table's metatable is its base's). Pops the metatable.
bool derivesFrom(lua_State* L, int classIndex) {
    for (int depth = 0; depth < kMaxBaseDepth; ++depth) {
        if (lua_rawequal(L, -1, classIndex)) {
            lua_pop(L, 1);
            return true;
        }
        if (!lua_getmetatable(L, -1)) break;
        lua_remove(L, -2);
    }
    lua_pop(L, 1);
    return false;
}

// __index of the class tables: the runtime's lookup (the object's peer table first, then
// the class chain), taking the common case, a method name found in a class table,
// without leaving C. Anything else goes to the runtime's own lookup (upvalue 1).
int classIndex(lua_State* L) {
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_type(L, 2) == LUA_TSTRING) {
        lua_getfenv(L, 1);
        if (!lua_rawequal(L, -1, TOLUA_NOPEER)) {
            lua_pushvalue(L, 2);
            lua_gettable(L, -2);
            if (!lua_isnil(L, -1)) return 1;
        }
        lua_settop(L, 2);
        if (lua_getmetatable(L, 1)) {
            for (int depth = 0; depth < kMaxBaseDepth; ++depth) {
                lua_pushvalue(L, 2);
                lua_rawget(L, -2);
                if (!lua_isnil(L, -1)) return 1;
                lua_pop(L, 1);
                lua_pushliteral(L, ".get");  // the class has variables: the runtime's rules
                lua_rawget(L, -2);
                const bool variables = !lua_isnil(L, -1);
                lua_pop(L, 1);
                if (variables || !lua_getmetatable(L, -1)) break;
                lua_remove(L, -2);
            }
        }
        lua_settop(L, 2);
    } else if (lua_type(L, 1) == LUA_TTABLE && lua_type(L, 2) == LUA_TSTRING) {
        // A class table inherits its bases' functions (an inherited create or new).
        if (lua_getmetatable(L, 1)) {
            for (int depth = 0; depth < kMaxBaseDepth; ++depth) {
                lua_pushvalue(L, 2);
                lua_rawget(L, -2);
                if (lua_type(L, -1) == LUA_TFUNCTION) return 1;
                lua_pop(L, 1);
                if (!lua_getmetatable(L, -1)) break;
                lua_remove(L, -2);
            }
        }
        lua_settop(L, 2);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

}  // namespace

void* selfAddress(lua_State* L, const char* type) {
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) < sizeof(void*)) return nullptr;
    // Generated wrappers carry their class table as upvalue 1: no type names to look up.
    if (lua_type(L, lua_upvalueindex(1)) == LUA_TTABLE) {
        if (!lua_getmetatable(L, 1) || !derivesFrom(L, lua_upvalueindex(1))) return nullptr;
        return *static_cast<void**>(lua_touserdata(L, 1));
    }
    if (!luaval_is_usertype(L, 1, type, 0)) return nullptr;
    return tolua_tousertype(L, 1, nullptr);
}

void* refSelfAddress(lua_State* L, const char* type) {
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) < sizeof(void*)) return nullptr;
    tolua_Error err;
    bool accepted = false;
    if (lua_type(L, lua_upvalueindex(1)) == LUA_TTABLE)
        accepted = lua_getmetatable(L, 1) && derivesFrom(L, lua_upvalueindex(1));
    else
        accepted = tolua_isusertype(L, 1, type, 0, &err);
    if (!accepted && !tolua_isusertype(L, 1, "st.Ref", 0, &err)) return nullptr;
    return *static_cast<void**>(lua_touserdata(L, 1));
}

bool BlendFunc::read(lua_State* L, int lo) {
    if (!lua_istable(L, lo)) return false;
    if (lo < 0 && lo > LUA_REGISTRYINDEX) lo = lua_gettop(L) + lo + 1;
    lua_getfield(L, lo, "src");
    lua_getfield(L, lo, "dst");
    const int top = lua_gettop(L);
    unsigned int src = 0, dst = 0;
    const bool numbers = lua_type(L, top - 1) == LUA_TNUMBER && lua_type(L, top) == LUA_TNUMBER &&
                         luaval_to_uint32(L, top - 1, &src) && luaval_to_uint32(L, top, &dst);
    if (numbers) {
        v.src = src;
        v.dst = dst;
    }
    lua_pop(L, 2);
    return numbers;
}

void registerClass(lua_State* L, const char* className, const char* type, const char* baseType,
                   const char* runtimeName, const luaL_Reg* functions) {
    luaRegisterClass(L, className, type, baseType, runtimeName, nullptr);
    luaL_getmetatable(L, type);  // the class table
    for (const luaL_Reg* function = functions; function && function->name; ++function) {
        lua_pushstring(L, function->name);
        lua_pushvalue(L, -2);
        lua_pushcclosure(L, function->func, 1);
        lua_rawset(L, -3);
    }
    lua_pushliteral(L, "__index");
    lua_rawget(L, -2);
    if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != classIndex) {
        lua_pushcclosure(L, classIndex, 1);
        lua_pushliteral(L, "__index");
        lua_insert(L, -2);
        lua_rawset(L, -3);
    } else {
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

}  // namespace stage::lua_words
