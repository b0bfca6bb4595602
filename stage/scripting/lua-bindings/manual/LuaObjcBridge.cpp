/*
 * Lets a script call a registered native class method by name and get back a success flag plus a
 * result or an error code. The call checks its arguments, looks up the class and then the method,
 * turns the script table into one dictionary value, invokes the method and converts what it
 * returns according to the method's declared result kind. Nested dictionaries come back as nested
 * tables through recursion. The opening function must run first, since it publishes the global
 * table that scripts call through.
 */
#include "stage/scripting/lua-bindings/manual/LuaObjcBridge.h"

#include "stage/foundation/Log.h"
#include "stage/platform/linux/ClassRegistry.h"
#include "stage/scripting/lua-bindings/manual/LuaBridge.h"

#include <exception>
#include <string>

namespace stage {

namespace {

// The code takes the slot where a successful call puts its result, so a caller can return this
// value directly.
int fail(lua_State* L, int code) {
    lua_pushboolean(L, 0);
    lua_pushinteger(L, code);
    return 2;
}

// The argument table at index as one dictionary; values of other types are left out.
BridgeValue dictionaryOf(lua_State* L, int index) {
    // The index must be absolute, because the pushes below would shift a negative one.
    BridgeValue dict = BridgeValue::dictionary();
    lua_pushnil(L);
    while (lua_next(L, index)) {
        // The stack is now key, value, key copy, so the value sits at -2. A numeric key 1 becomes
        // the text "1" in the copy.
        lua_pushvalue(L, -2);  // a copy of the key, so converting it leaves lua_next alone
        const char* key = lua_tostring(L, -1);
        if (key) {
            switch (lua_type(L, -2)) {
                case LUA_TBOOLEAN:
                    dict.set(key, BridgeValue::ofBool(lua_toboolean(L, -2) != 0));
                    break;
                case LUA_TNUMBER:
                    // Numbers narrow to float: 16777217 arrives as 16777216.
                    dict.set(key, BridgeValue::ofFloat(static_cast<float>(lua_tonumber(L, -2))));
                    break;
                case LUA_TSTRING: {
                    size_t len = 0;
                    const char* text = lua_tolstring(L, -2, &len);
                    dict.set(key, BridgeValue::ofString(std::string(text, len)));
                    break;
                }
                case LUA_TFUNCTION:
                    // The native side receives a function as the integer that retaining it
                    // returns.
                    dict.set(key, BridgeValue::ofInt(LuaBridge::retainLuaFunction(L, -2, nullptr)));
                    break;
                default:
                    break;
            }
        }
        // Drops the copy and the value but leaves the original key, which lua_next needs to
        // continue.
        lua_pop(L, 2);
    }
    return dict;
}

}  // namespace

int LuaObjcBridge::luaopen_luaoc(lua_State* L) {
    LuaBridge::s_luaState = L;
    lua_newtable(L);
    lua_pushcfunction(L, callObjcStaticMethod);
    lua_setfield(L, -2, "callStaticMethod");
    lua_setglobal(L, "LuaObjcBridge");
    return 0;
}

int LuaObjcBridge::callObjcStaticMethod(lua_State* L) {
    if (lua_gettop(L) != 3 || !lua_isstring(L, 1) || !lua_isstring(L, 2)) return fail(L, -1);
    const std::string cls = lua_tostring(L, 1);
    std::string selector = lua_tostring(L, 2);
    ClassRegistry& registry = ClassRegistry::instance();
    if (!registry.hasClass(cls)) return fail(L, -2);
    const bool withArgs = lua_istable(L, 3);
    // A table argument selects a different method: "add" is looked up as "add:".
    if (withArgs) selector += ":";
    if (selector.empty() || selector == ":") return fail(L, -3);
    const ClassMethod* method = registry.find(cls, selector);
    if (!method || !method->invoke) return fail(L, -5);

    // Converted after the lookups, so a failed lookup retains no script functions.
    const BridgeValue args = withArgs ? dictionaryOf(L, 3) : BridgeValue::nil();
    BridgeValue value;
    try {
        value = method->invoke(args);
    } catch (const std::exception& e) {
        log("EXCEPTION THROW: %s", e.what());
        return fail(L, -4);
    }

    lua_pushboolean(L, 1);
    // The declared kind picks the field to read. Each case pushes exactly one value, keeping the
    // count of 2 right.
    switch (method->result) {
        case BridgeResultKind::Void:
            lua_pushnil(L);
            break;
        case BridgeResultKind::Object:
            pushValue(L, value);
            break;
        case BridgeResultKind::Char:
            lua_pushboolean(L, value.integer != 0 || value.boolean);
            break;
        case BridgeResultKind::Int:
            lua_pushinteger(L, value.integer);
            break;
        case BridgeResultKind::Float:
            lua_pushnumber(L, value.number);
            break;
        case BridgeResultKind::Other:
            log("not support return type = %s", method->encoding.c_str());
            lua_pushnil(L);
            break;
    }
    return 2;
}

void LuaObjcBridge::pushValue(lua_State* L, const BridgeValue& object) {
    switch (object.kind) {
        case BridgeValue::Kind::Nil:
            lua_pushnil(L);
            break;
        case BridgeValue::Kind::Bool:
            lua_pushboolean(L, object.boolean);
            break;
        case BridgeValue::Kind::Int:
            lua_pushinteger(L, object.integer);
            break;
        case BridgeValue::Kind::Float:
            lua_pushnumber(L, object.number);
            break;
        case BridgeValue::Kind::String:
            lua_pushlstring(L, object.text.data(), object.text.size());
            break;
        case BridgeValue::Kind::Dictionary:
            lua_createtable(L, 0, static_cast<int>(object.entries.size()));
            for (const auto& entry : object.entries) {
                lua_pushlstring(L, entry.first.data(), entry.first.size());
                pushValue(L, entry.second);
                // A nil entry leaves its key absent from the table.
                lua_rawset(L, -3);
            }
            break;
    }
}

}  // namespace stage
