#pragma once

// The shared routines of the two kinds of binding functions and of class registration.
//
// Checked bindings test every argument first and raise script errors:
//   int tolua_Stage_Thing_setValue00(lua_State* L) {
//       luaCheckArguments(L, "setValue", {luaArgUserType("st.Thing"), luaArgNumber()});
//       auto* self = luaCheckedSelf<Thing>(L, "setValue");
//       self->setValue(static_cast<int>(tolua_tonumber(L, 2, 0)));
//       return 0;
//   }
// The error routines unwind with a Lua error (a long jump): a binding must not hold C++
// objects with destructors while it calls them.
//
// Overload bindings convert what they are given and return nothing when no form fits:
//   int lua_stage_Thing_setPosition(lua_State* L) {
//       return luaCallOverloads(L, true, {{1, setPositionVec2}, {2, setPositionXY}});
//   }

#include "stage/foundation/AutoreleasePool.h"
#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <tolua++.h>

#include <initializer_list>
#include <new>
#include <typeinfo>

namespace stage {

// ---- checked bindings ----

// What one argument of a checked binding must be.
struct LuaArgCheck {
    enum class Kind { Number, String, Boolean, Table, UserType, UserTable, Function };
    Kind kind;
    const char* type;  // the script type for UserType and UserTable
};

inline LuaArgCheck luaArgNumber() { return {LuaArgCheck::Kind::Number, nullptr}; }
inline LuaArgCheck luaArgString() { return {LuaArgCheck::Kind::String, nullptr}; }
inline LuaArgCheck luaArgBoolean() { return {LuaArgCheck::Kind::Boolean, nullptr}; }
inline LuaArgCheck luaArgTable() { return {LuaArgCheck::Kind::Table, nullptr}; }
// An engine object of the type or a derived one (self of a member function, too).
inline LuaArgCheck luaArgUserType(const char* type) { return {LuaArgCheck::Kind::UserType, type}; }
// The class table: argument 1 of a static function.
inline LuaArgCheck luaArgUserTable(const char* type) { return {LuaArgCheck::Kind::UserTable, type}; }
// A script function ("LUA_FUNCTION").
inline LuaArgCheck luaArgFunction() { return {LuaArgCheck::Kind::Function, nullptr}; }

// Tests the arguments from position 1 in order, then that nothing follows them; no
// argument may be missing. On the first failure raises the error "#ferror in function
// '<functionName>'." with tolua++'s line naming the argument's position, the type found
// and the type expected (does not return). As every error raised this way, the message
// starts with the calling script's position ("chunk:line: ").
void luaCheckArguments(lua_State* L, const char* functionName, std::initializer_list<LuaArgCheck> args);

// Raises the same error for the argument at position after its type has passed, when its
// value is refused (a length shorter than the data it must cover, a negative count);
// expected says what was wanted. Does not return.
void luaArgumentError(lua_State* L, const char* functionName, int position, const char* expected);

// Raises "invalid 'self' in function '<functionName>'", after the calling script's
// position (does not return).
void luaInvalidSelfError(lua_State* L, const char* functionName);

// Self of a checked member binding (argument 1, already tested); raises the invalid-self
// error when it reads as null.
template <class T>
T* luaCheckedSelf(lua_State* L, const char* functionName) {
    auto* self = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (!self) luaInvalidSelfError(L, functionName);
    return self;
}

// ---- overload bindings ----

// The result of an overload form whose arguments did not convert (nothing was called).
constexpr int kLuaNoMatch = -1;

// One form of an overloaded function: converts its arguments from position 2 with the
// luaval_to_ functions; on success calls the engine, pushes the results and returns
// their number, else returns kLuaNoMatch. self is null for static functions.
struct LuaOverload {
    int argc;
    int (*call)(lua_State* L, void* self);
};

// The number of arguments after self (or after the class table).
inline int luaArgumentCount(lua_State* L) { return lua_gettop(L) - 1; }

// True when argument 1 is the class table of type or of a type derived from it.
inline bool luaIsClassTable(lua_State* L, const char* type) {
    tolua_Error err;
    return tolua_isusertable(L, 1, type, 0, &err) != 0;
}

// Tries the forms with the current argument count in the given order; the first that
// converts gives the result count. No fitting form gives 0: no result, no error. For a
// member function (member true) a null self gives 0 and calls nothing.
int luaCallOverloads(lua_State* L, bool member, std::initializer_list<LuaOverload> overloads);

// The "new" binding: a new autoreleased T pushed under type.
template <class T>
int luaConstruct(lua_State* L, const char* type) {
    T* object = new (std::nothrow) T();
    if (!object) return 0;
    object->autorelease();
    toluafix_pushusertype_stobject(L, static_cast<int>(object->_ID), &object->_luaID, object, type);
    return 1;
}

// ---- registration ----

// Opens the module (null: the global table), runs each class registration in order (bases
// before subclasses) and closes it. Returns 1.
int luaRegisterModule(lua_State* L, const char* module, std::initializer_list<int (*)(lua_State*)> classes);

// Registers a class inside the open module: its script type (such as "st.Node", with the
// base type "st.Ref"; "" for the root), its class table, its methods (a null-terminated
// list, may be null) and no collector, so scripts never delete engine objects. Maps
// runtimeName (the run-time type name) and className to type in g_luaType and g_typeCast.
void luaRegisterClass(lua_State* L, const char* className, const char* type, const char* baseType,
                      const char* runtimeName, const luaL_Reg* methods);

template <class T>
void luaRegisterClass(lua_State* L, const char* className, const char* type, const char* baseType,
                      const luaL_Reg* methods) {
    luaRegisterClass(L, className, type, baseType, typeid(T).name(), methods);
}

// Adds or replaces functions in the metatable of type by raw set; later overrides win.
// False (nothing changed) when the type is not registered.
bool luaOverrideFunctions(lua_State* L, const char* type, const luaL_Reg* functions);

struct LuaConstant {
    const char* name;
    lua_Number value;
};

// Stores numbers as raw fields of the table on top of the stack (the open module or
// class table); the list ends with a null name.
void luaSetConstants(lua_State* L, const LuaConstant* constants);

}  // namespace stage
