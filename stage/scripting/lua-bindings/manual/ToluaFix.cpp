#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

#include "stage/scripting/lua-bindings/manual/LuaClassLookup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Function ids are never reused, so a stale id can never reach another function.
int s_function_ref_id = 0;

const char* const kUbox = "tolua_ubox";
const char* const kSuper = "tolua_super";

// Registry key of the state's table of objects it already holds under the script type a
// push gives them: object id -> its userdata. An object is entered at a later push that
// leaves its userdata with that type, and leaves when it is destroyed. Registering a
// class, or a push that gives a userdata another type, empties the table (what a later
// push would give may have changed). An object whose own class has no script type is
// pushed under the type its caller names: its entry holds that name too, under the
// negative id, and serves pushes that name the same type (the director, whose class is the
// platform's own, is pushed every frame).
const char kKnownKey = 0;

// A relative stack index made absolute, so that pushes do not move it.
int absoluteIndex(lua_State* L, int index) {
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

void pushRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void newRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void pushKnownTable(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kKnownKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Pushes the userdata of an object this state already holds when a push under type would
// change nothing. False, with the stack as it was, in every other case.
bool pushKnown(lua_State* L, int refid, stage::Ref* object, const char* type) {
    pushKnownTable(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_rawgeti(L, -1, refid);  // known ud
    if (lua_type(L, -1) == LUA_TUSERDATA && *static_cast<void**>(lua_touserdata(L, -1)) == object) {
        lua_rawgeti(L, -2, -refid);  // known ud pushedAs
        const char* pushedAs = lua_tostring(L, -1);
        const bool same = lua_isnil(L, -1) || (pushedAs && type && std::strcmp(pushedAs, type) == 0);
        lua_pop(L, 1);
        lua_remove(L, -2);
        if (same) return true;
        lua_pop(L, 1);
        return false;
    }
    lua_pop(L, 2);
    return false;
}

// With the object's userdata on top of the stack, just pushed under luaType (its class's
// own script type when ownType, else the type its caller named): enters the object when
// the userdata has that type.
void rememberKnown(lua_State* L, int refid, const char* luaType, bool ownType) {
    if (!lua_getmetatable(L, -1)) return;
    luaL_getmetatable(L, luaType);
    const bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    if (!same) return;
    pushKnownTable(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<char*>(&kKnownKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, refid);
    if (ownType)
        lua_pushnil(L);
    else
        lua_pushstring(L, luaType);
    lua_rawseti(L, -2, -refid);
    lua_pop(L, 1);
}

// With a metatable (or nil) on top: pushes the ubox of its class hierarchy, or the
// global one.
void pushUbox(lua_State* L) {
    if (lua_istable(L, -1)) {
        lua_pushstring(L, kUbox);
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) return;
        lua_pop(L, 1);
    }
    pushRegistryTable(L, kUbox);
}

// A full userdata big enough to hold an address, else null.
void** addressSlot(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
    if (lua_objlen(L, index) < sizeof(void*)) return nullptr;
    return static_cast<void**>(lua_touserdata(L, index));
}

// tolua.isnull(value): true unless the value is a userdata that still holds an object.
int tolua_bnd_isnull(lua_State* L) {
    void** slot = addressSlot(L, 1);
    lua_pushboolean(L, slot == nullptr || *slot == nullptr);
    return 1;
}

}  // namespace

void toluafix_open(lua_State* L) {
    newRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    newRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    newRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
}

void toluafix_open_runtime(lua_State* L) {
    tolua_open(L);

    pushRegistryTable(L, TOLUA_VALUE_ROOT);
    bool haveRoot = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!haveRoot) newRegistryTable(L, TOLUA_VALUE_ROOT);

    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "isnull");
        lua_pushcfunction(L, tolua_bnd_isnull);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void tolua_add_value_to_root(lua_State* L, void* ptr) {
    pushRegistryTable(L, TOLUA_VALUE_ROOT);  // value root
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
    }
    lua_pop(L, 2);
}

void tolua_remove_value_from_root(lua_State* L, void* ptr) {
    pushRegistryTable(L, TOLUA_VALUE_ROOT);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void tolua_pushusertype_internal(lua_State* L, void* value, const char* type, int addToRoot) {
    if (!value || !type) {
        lua_pushnil(L);
        return;
    }
    luaL_getmetatable(L, type);  // mt
    if (!lua_istable(L, -1)) {
        // An unregistered type still pushes one value, so callers' counts hold.
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    pushUbox(L);  // mt ubox
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        lua_pushnil(L);
        return;
    }
    lua_pushlightuserdata(L, value);
    lua_rawget(L, -2);  // mt ubox ud|nil
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);  // mt ubox
        lua_pushlightuserdata(L, value);
        *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = value;  // mt ubox key ud
        lua_pushvalue(L, -1);
        lua_insert(L, -4);  // mt ud ubox key ud
        lua_rawset(L, -3);  // mt ud ubox
        lua_pop(L, 1);      // mt ud
        lua_pushvalue(L, -2);
        lua_setmetatable(L, -2);
        lua_pushvalue(L, TOLUA_NOPEER);
        lua_setfenv(L, -2);
    } else {
        lua_remove(L, -2);  // mt ud
        // Keep the userdata's type when it is already the requested one or derived from it.
        bool keep = false;
        pushRegistryTable(L, kSuper);  // mt ud super
        if (lua_istable(L, -1) && lua_getmetatable(L, -2)) {  // mt ud super udmt
            lua_rawget(L, -2);  // mt ud super super[udmt]
            if (lua_istable(L, -1)) {
                lua_pushstring(L, type);
                lua_rawget(L, -2);
                keep = lua_toboolean(L, -1);
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);  // mt ud
        if (!keep) {
            lua_pushvalue(L, -2);
            lua_setmetatable(L, -2);
            stage::lua_words::objectMayHavePeer(L, -1);  // its peer now rides on another class
            toluafix_push_types_changed(L);
        }
    }
    lua_remove(L, -2);  // ud
    if (addToRoot) {
        lua_pushvalue(L, -1);
        tolua_add_value_to_root(L, value);
    }
}

void tolua_pushusertype_and_addtoroot(lua_State* L, void* value, const char* type) {
    tolua_pushusertype_internal(L, value, type, 1);
}

int toluafix_pushusertype_stobject(lua_State* L, int refid, int* p_refid, void* ptr, const char* type) {
    if (!ptr || !p_refid) {
        lua_pushnil(L);
        return -1;
    }
    auto* object = static_cast<stage::Ref*>(ptr);
    if (*p_refid != 0 && pushKnown(L, *p_refid, object, type)) return 0;
    // The script type of the object's own class, else the one the caller names.
    auto found = g_luaType.find(typeid(*object).name());
    const bool ownType = found != g_luaType.end();
    const char* luaType = ownType ? found->second.c_str() : type;
    if (!luaType) {
        lua_pushnil(L);
        return -1;
    }
    luaL_getmetatable(L, luaType);
    bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!registered) {
        lua_pushnil(L);
        return -1;
    }

    if (*p_refid == 0) *p_refid = refid;
    // The entries are made at the first push into this state. An object that already met
    // an earlier state still needs them here, or its userdata would outlive it unemptied.
    pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    if (!lua_istable(L, -1)) {  // a state without the identity tables
        lua_pop(L, 1);
        lua_pushnil(L);
        return -1;
    }
    lua_pushinteger(L, *p_refid);
    lua_rawget(L, -2);
    bool known = !lua_isnil(L, -1);
    lua_pop(L, 2);
    if (!known) {
        refid = *p_refid;
        pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
        lua_pushinteger(L, refid);
        lua_pushlightuserdata(L, ptr);
        lua_rawset(L, -3);
        lua_pop(L, 1);

        pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
        lua_pushinteger(L, refid);
        lua_pushstring(L, luaType);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }

    tolua_pushusertype_internal(L, ptr, luaType, 1);
    // Most objects a script makes are pushed once; those pushed again are worth entering.
    if (known) rememberKnown(L, *p_refid, luaType, ownType);
    return 0;
}

void toluafix_push_types_changed(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kKnownKey));
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int toluafix_remove_stobject_by_refid(lua_State* L, int refid) {
    if (refid == 0) return -1;
    const int top = lua_gettop(L);

    pushKnownTable(L);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_rawseti(L, -2, refid);
        lua_pushnil(L);
        lua_rawseti(L, -2, -refid);
    }
    lua_pop(L, 1);

    pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);  // ptrmap
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);  // ptrmap ptr
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return -2;
    }
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);  // typemap
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);  // typemap type
    if (!lua_isstring(L, -1)) {
        std::printf("[LUA ERROR] remove STObject with NULL type, refid: %d, ptr: %p\n", refid, ptr);
        lua_settop(L, top);
        return -1;
    }
    const char* type = lua_tostring(L, -1);  // stays alive on the stack
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -4);

    luaL_getmetatable(L, type);  // typemap type mt
    pushUbox(L);                 // typemap type mt ubox
    tolua_remove_value_from_root(L, ptr);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);  // ... ubox ud
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    void** slot = addressSlot(L, -1);
    if (!slot) {
        std::printf("[LUA ERROR] remove STObject with NULL userdata, refid: %d, ptr: %p, type: %s\n", refid, ptr,
                    type);
        lua_settop(L, top);
        return -1;
    }
    // Drop any peer table and leave the userdata empty: scripts that kept it can no
    // longer reach the freed object.
    lua_pushvalue(L, TOLUA_NOPEER);
    lua_setfenv(L, -2);
    *slot = nullptr;
    lua_pop(L, 1);  // ... ubox
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);

    lua_settop(L, top);
    return 0;
}

int toluafix_ref_function(lua_State* L, int lo, int def) {
    if (!lua_isfunction(L, lo)) return 0;
    lo = absoluteIndex(L, lo);
    ++s_function_ref_id;
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, s_function_ref_id);
    lua_pushvalue(L, lo);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return s_function_ref_id;
}

void toluafix_get_function_by_refid(lua_State* L, int refid) {
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid) {
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    if (lua_istable(L, -1)) {
        lua_pushinteger(L, refid);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
    if (lo != 0 && std::abs(lo) <= lua_gettop(L) && lua_isfunction(L, lo)) return 1;
    err->index = lo;
    err->array = 0;
    err->type = "[not function]";
    return 0;
}
