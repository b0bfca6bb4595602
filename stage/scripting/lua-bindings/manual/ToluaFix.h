#pragma once

// Object identity between engine objects and scripts.
//
// An engine object is always seen by scripts as one userdata, kept alive by the
// "tolua_value_root" registry table while the object lives and emptied (null address)
// when the object is destroyed. Script functions that native code keeps are stored
// under numeric function ids.

#include "stage/foundation/Ref.h"
#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"

#include <tolua++.h>

#include <typeinfo>

// Registry tables made by toluafix_open.
#define TOLUA_REFID_PTR_MAPPING "toluafix_refid_ptr_mapping"
#define TOLUA_REFID_TYPE_MAPPING "toluafix_refid_type_mapping"
#define TOLUA_REFID_FUNCTION_MAPPING "toluafix_refid_function_mapping"
// Address -> userdata of every engine object pushed to scripts (strong references).
#define TOLUA_VALUE_ROOT "tolua_value_root"

// Stores the three empty "toluafix_" tables in the registry.
void toluafix_open(lua_State* L);

// Opens the tolua++ runtime for the state and adds what the engine needs on top of it:
// the empty "tolua_value_root" table and tolua.isnull. Safe to call more than once.
void toluafix_open_runtime(lua_State* L);

// Pushes an engine object under its id: refid is the object's id, p_refid the address of
// its script id (set to refid at the first push). Pushes nil and returns -1 when ptr or
// p_refid is null, or when no script type of that name is registered; else returns 0.
int toluafix_pushusertype_stobject(lua_State* L, int refid, int* p_refid, void* ptr, const char* type);
// Pushes of objects the state already holds are quick while their userdata keep their
// script types: call after registering a class, or after giving an object's userdata
// another metatable by other means than the pushes here.
void toluafix_push_types_changed(lua_State* L);

// Empties the userdata of a destroyed object and drops its entries.
// 0 on success, -1 for refid 0 or a missing type or userdata, -2 when nothing is
// registered under refid, -3 when the object has no userdata.
int toluafix_remove_stobject_by_refid(lua_State* L, int refid);

// Stores the function at lo under a new function id and returns it; 0 when lo is not a
// function (def is not used).
int toluafix_ref_function(lua_State* L, int lo, int def);
// Pushes the function stored under refid, or nil.
void toluafix_get_function_by_refid(lua_State* L, int refid);
void toluafix_remove_function_by_refid(lua_State* L, int refid);
// 1 when lo lies within the stack and holds a function; otherwise fills err and returns 0.
int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

// The push of tolua++ plus, when addToRoot is set, an entry in "tolua_value_root".
// Pushes nil for a null value or a type that is not registered.
void tolua_pushusertype_internal(lua_State* L, void* value, const char* type, int addToRoot);
void tolua_pushusertype_and_addtoroot(lua_State* L, void* value, const char* type);
// With a userdata on top of the stack: stores it in "tolua_value_root" under ptr, pops it.
void tolua_add_value_to_root(lua_State* L, void* ptr);
void tolua_remove_value_from_root(lua_State* L, void* ptr);

// The script type name to push obj under: the one registered for its run-time class in
// g_luaType, else type. Null for a null obj.
template <class T>
const char* getLuaTypeName(T* obj, const char* type) {
    if (!obj) return nullptr;
    auto found = g_luaType.find(typeid(*obj).name());
    return found != g_luaType.end() ? found->second.c_str() : type;
}
