// register_all_stage_manual_deprecated: tolua.cast with the old "ST" type names.
//
// The cast re-types an object only when the object really is of the new type: an
// engine object whose run-time class is registered under that type or one derived from
// it, or any object cast to a type it already derives from. Every other cast gives nil,
// so a script can never call the functions of one class on an object of another.

#include "stage/scripting/lua-bindings/manual/LuaDeprecated.h"

#include "stage/foundation/Ref.h"
#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"

#include <tolua++.h>

#include <cstring>
#include <string>
#include <typeinfo>

namespace stage::lua_deprecated {

namespace {

// Old names that go to the ordinary cast even though they begin with "ST".
const char* const kKeptNames[] = {"SBAnimationManager", "STString", "STPoint", "STRect", "STSize", "STArray"};

bool isOldPrefixedName(const std::string& name) {
    if (name.compare(0, 2, "ST") != 0) return false;
    for (const char* kept : kKeptNames) {
        if (name.find(kept) != std::string::npos) return false;
    }
    return true;
}

// The full script type for a plain class name, or the name itself when none is mapped.
std::string mappedType(const std::string& name) {
    auto found = g_typeCast.find(name);
    return found != g_typeCast.end() ? found->second : name;
}

// Whether the script type `type` is `base` or derives from it (tolua++'s table of bases).
bool derivesFrom(lua_State* L, const char* type, const char* base) {
    if (std::strcmp(type, base) == 0) return true;
    lua_pushliteral(L, "tolua_super");
    lua_rawget(L, LUA_REGISTRYINDEX);
    luaL_getmetatable(L, type);
    lua_rawget(L, -2);
    bool derives = false;
    if (lua_istable(L, -1)) {
        lua_pushstring(L, base);
        lua_rawget(L, -2);
        derives = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return derives;
}

bool isUserType(lua_State* L, int lo, const char* type) {
    return luaval_is_usertype(L, lo, type, 0);
}

// The engine object in argument 1 when it holds one (an engine object's userdata holds
// its Ref address), else null.
Ref* engineObject(lua_State* L) {
    if (!isUserType(L, 1, "st.Ref") && !isUserType(L, 1, "STObject")) return nullptr;
    return static_cast<Ref*>(tolua_tousertype(L, 1, nullptr));
}

// Pushes argument 1 under type when that is sound (see the top of the file), else nil.
void pushCast(lua_State* L, const std::string& type) {
    luaL_getmetatable(L, type.c_str());
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    void* value = lua_type(L, 1) == LUA_TUSERDATA ? tolua_tousertype(L, 1, nullptr) : nullptr;
    if (!registered || !value) {
        lua_pushnil(L);
        return;
    }
    bool sound = isUserType(L, 1, type.c_str());
    if (!sound) {
        if (Ref* object = engineObject(L)) {
            auto found = g_luaType.find(typeid(*object).name());
            sound = found != g_luaType.end() && derivesFrom(L, found->second.c_str(), type.c_str());
        }
    }
    if (!sound) {
        lua_pushnil(L);
        return;
    }
    const int top = lua_gettop(L);
    tolua_pushusertype(L, value, type.c_str());
    if (lua_gettop(L) == top) lua_pushnil(L);
}

}  // namespace

int cast(lua_State* L) {
    const int kind = lua_type(L, 2);
    if (kind != LUA_TSTRING && kind != LUA_TNUMBER) {
        lua_pushnil(L);
        return 1;
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    const std::string name(text, length);
    if (!isOldPrefixedName(name)) {
        pushCast(L, mappedType(name));
        return 1;
    }
    // "STSprite" and the like: the plain class name after the prefix, through its mapping.
    const std::string plain = name.substr(2);
    auto found = g_typeCast.find(plain);
    if (plain.empty() || found == g_typeCast.end()) {
        lua_pushnil(L);
        return 1;
    }
    pushCast(L, found->second);
    return 1;
}

}  // namespace stage::lua_deprecated

int register_all_stage_manual_deprecated(lua_State* L) {
    if (!L) return 0;
    // The old array-taking forms of Animation, Sequence, Menu and LayerMultiplex would go
    // into the classes registered under their plain names; every class of module "st" is
    // registered under its qualified name, so there is nothing to add them to.
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "tolua");
        if (lua_istable(L, -1)) {
            lua_pushcfunction(L, stage::lua_deprecated::cast);
            lua_setfield(L, -2, "cast");
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return 0;
}
