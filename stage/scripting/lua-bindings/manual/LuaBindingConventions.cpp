/*
 * Checks the arguments of script calls, raises argument and self errors, picks overloads, and
 * registers modules, classes and constants. An argument check walks the expected kinds from stack
 * position 1, and its first mismatch fills the tolua_Error that one shared function raises.
 * Registration works on the table on top of the Lua stack: the module is opened, the class
 * registrations run inside it, and each opens and closes its own class table. A registered class
 * is also entered in g_typeCast and, when it has a run-time name, in g_luaType.
 */
#include "stage/scripting/lua-bindings/manual/LuaBindingConventions.h"

#include "stage/scripting/lua-bindings/manual/LuaClassLookup.h"

#include <cstdio>
#include <cstdlib>

namespace stage {

namespace {

// Each test gets 0 for its default flag, so no position counts as optional. The test that fails
// describes the mismatch in err.
bool passes(lua_State* L, int lo, const LuaArgCheck& check, tolua_Error* err) {
    switch (check.kind) {
        case LuaArgCheck::Kind::Number:
            return tolua_isnumber(L, lo, 0, err) != 0;
        case LuaArgCheck::Kind::String:
            return tolua_isstring(L, lo, 0, err) != 0;
        case LuaArgCheck::Kind::Boolean:
            return tolua_isboolean(L, lo, 0, err) != 0;
        case LuaArgCheck::Kind::Table:
            return tolua_istable(L, lo, 0, err) != 0;
        case LuaArgCheck::Kind::UserType:
            return luaval_is_usertype(L, lo, check.type, 0, err);
        case LuaArgCheck::Kind::UserTable:
            return tolua_isusertable(L, lo, check.type, 0, err) != 0;
        case LuaArgCheck::Kind::Function:
            return toluafix_isfunction(L, lo, "LUA_FUNCTION", 0, err) != 0;
    }
    return false;
}

// The message goes into a plain array, so no C++ object is alive when tolua_error
// unwinds, and nothing is pushed before tolua_error names the type of the argument (a
// missing argument must read as nil, not as a pushed message).
[[noreturn]] void raiseArgumentError(lua_State* L, const char* functionName, tolua_Error* err) {
    char message[256];
    // The "#f" prefix makes tolua_error use its argument wording, which adds the position and
    // types from err. snprintf cuts long function names to fit the array.
    std::snprintf(message, sizeof message, "#ferror in function '%s'.", functionName ? functionName : "");
    tolua_error(L, message, err);
    std::abort();  // tolua_error does not return
}

}  // namespace

void luaCheckArguments(lua_State* L, const char* functionName, std::initializer_list<LuaArgCheck> args) {
    tolua_Error err;
    int lo = 1;
    bool ok = true;
    for (const LuaArgCheck& check : args) {
        if (!passes(L, lo, check, &err)) {
            ok = false;
            break;
        }
        ++lo;
    }
    // lo is now one past the last expected argument, so with two checks a third argument is an
    // error. After a failed check the test is skipped, which keeps err as that check filled it.
    if (ok && tolua_isnoobj(L, lo, &err)) return;
    raiseArgumentError(L, functionName, &err);
}

void luaArgumentError(lua_State* L, const char* functionName, int position, const char* expected) {
    tolua_Error err;
    err.index = position;
    // Marks the argument itself as wrong rather than an element of an array argument.
    err.array = 0;
    err.type = expected;
    raiseArgumentError(L, functionName, &err);
}

void luaInvalidSelfError(lua_State* L, const char* functionName) {
    // As tolua_error words it (the calling script's position first), without passing
    // the name through a format.
    luaL_where(L, 1);
    lua_pushfstring(L, "invalid 'self' in function '%s'", functionName);
    lua_concat(L, 2);
    lua_error(L);
}

int luaCallOverloads(lua_State* L, bool member, std::initializer_list<LuaOverload> overloads) {
    void* self = nullptr;
    if (member) {
        self = tolua_tousertype(L, 1, nullptr);
        if (!self) return 0;
    }
    const int argc = luaArgumentCount(L);
    for (const LuaOverload& overload : overloads) {
        if (overload.argc != argc) continue;
        int results = overload.call(L, self);
        // An overload answers kLuaNoMatch to pass the call on, so among overloads with the same
        // argc the order of the list decides. When none accepts, the script gets no results and no
        // error is raised here.
        if (results != kLuaNoMatch) return results;
    }
    return 0;
}

int luaRegisterModule(lua_State* L, const char* module, std::initializer_list<int (*)(lua_State*)> classes) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // Without a module name the classes are registered directly in the global table. The matching
    // tolua_endmodule below is conditional too, so that the stack stays balanced.
    if (module) {
        tolua_module(L, module, 0);
        tolua_beginmodule(L, module);
    }
    for (auto registerClass : classes) registerClass(L);
    if (module) tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

void luaRegisterClass(lua_State* L, const char* className, const char* type, const char* baseType,
                      const char* runtimeName, const luaL_Reg* methods) {
    // The type must exist before tolua_cclass links it to its base, and the class table before
    // tolua_beginmodule opens it for the methods.
    tolua_usertype(L, type);
    tolua_cclass(L, className, type, baseType ? baseType : "", nullptr);
    tolua_beginmodule(L, className);
    for (const luaL_Reg* method = methods; method && method->name; ++method) tolua_function(L, method->name, method->func);
    tolua_endmodule(L);
    if (runtimeName) g_luaType[runtimeName] = type;
    // A later class with the same className replaces this entry.
    g_typeCast[className] = type;
    // Both notices come last, once the methods and both maps are in place.
    lua_words::classTablesChanged(L);
    toluafix_push_types_changed(L);
}

bool luaOverrideFunctions(lua_State* L, const char* type, const luaL_Reg* functions) {
    // tolua keeps a type's metatable in the registry under its name. An unregistered type gives
    // nil, so nothing is changed and the result is false.
    lua_pushstring(L, type);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool found = lua_istable(L, -1);
    if (found) {
        for (const luaL_Reg* function = functions; function && function->name; ++function)
            tolua_function(L, function->name, function->func);
        lua_words::classTablesChanged(L);
    }
    // Removes the table or the nil, whichever was read, so the stack is as before on both paths.
    lua_pop(L, 1);
    return found;
}

// The constants go into the table on top of the stack, so the caller must have opened the module
// or class first. An entry with a null name ends the list.
void luaSetConstants(lua_State* L, const LuaConstant* constants) {
    for (const LuaConstant* constant = constants; constant && constant->name; ++constant)
        tolua_constant(L, constant->name, constant->value);
}

}  // namespace stage
