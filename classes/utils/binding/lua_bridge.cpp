// The script module "c_bridge". Every argument is checked (raising the standard script
// errors) before a C++ object is made, since script errors unwind with longjmp.
#include "classes/utils/binding/lua_bridge.h"

#include "classes/utils/src/bridge.h"

extern "C" {
#include <lauxlib.h>
}

#include <cstdio>
#include <map>
#include <string>

namespace custom_utils {

namespace {

int pushOutcome(lua_State* L, int code, const std::string& result) {
    if (code != 0) {
        lua_pushfstring(L, "call failed error : %d", code);
        return 1;
    }
    lua_pushnil(L);
    lua_pushlstring(L, result.data(), result.size());
    return 2;
}

// Checks every key and value of the table at index 3 with the standard string check.
void checkStringTable(lua_State* L) {
    lua_pushnil(L);
    while (lua_next(L, 3)) {
        luaL_checkstring(L, -1);
        if (lua_type(L, -2) != LUA_TSTRING) luaL_error(L, "bad argument #3 to 'call' (string keys expected)");
        lua_pop(L, 1);
    }
}

}  // namespace

int call(lua_State* L) {
    const char* cls = luaL_checkstring(L, 1);
    const char* method = luaL_checkstring(L, 2);
    const int kind = lua_gettop(L) == 3 ? lua_type(L, 3) : LUA_TNIL;
    int value = 0;
    switch (kind) {
        case LUA_TNIL:
            break;
        case LUA_TNUMBER:
            value = static_cast<int>(luaL_checkinteger(L, 3));
            break;
        case LUA_TSTRING:
            break;
        case LUA_TTABLE:
            checkStringTable(L);
            break;
        default:
            lua_pushfstring(L, "unsupported argument type : %s", lua_typename(L, kind));
            return 1;
    }
    std::string result;
    int code = 0;
    if (kind == LUA_TNUMBER) {
        code = bridge::call_with_int(cls, method, value, result);
    } else if (kind == LUA_TSTRING) {
        size_t len = 0;
        const char* text = lua_tolstring(L, 3, &len);
        code = bridge::call_with_string(cls, method, std::string(text, len), result);
    } else if (kind == LUA_TTABLE) {
        std::map<std::string, std::string> values;
        lua_pushnil(L);
        while (lua_next(L, 3)) {
            // Copy the value before converting: lua_tolstring on a number key would upset lua_next.
            lua_pushvalue(L, -1);
            size_t len = 0;
            const char* text = lua_tolstring(L, -1, &len);
            values[lua_tostring(L, -3)] = std::string(text, len);
            lua_pop(L, 2);
        }
        code = bridge::call_with_string_map(cls, method, values, result);
    } else {
        code = bridge::call_with_none(cls, method, result);
    }
    return pushOutcome(L, code, result);
}

int register_action_cb(lua_State* L) {
    lua_State* stored = bridge::action_state();
    if (stored && bridge::action_ref() != -1) luaL_unref(stored, LUA_REGISTRYINDEX, bridge::action_ref());
    lua_settop(L, 1);
    bridge::set_action_ref(luaL_ref(L, LUA_REGISTRYINDEX));
    // The registry is shared by all threads of a state, so the main state can call the
    // function even when a coroutine that has since ended registered it.
    if (!stored) bridge::set_action_state(L);
    return 0;
}

int unregister_action_cb(lua_State* L) {
    (void)L;
    lua_State* stored = bridge::action_state();
    if (stored && bridge::action_ref() != -1) {
        luaL_unref(stored, LUA_REGISTRYINDEX, bridge::action_ref());
        bridge::set_action_ref(-1);
    }
    return 0;
}

}  // namespace custom_utils

int luaopen_bridge(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"call", custom_utils::call},
        {"reg_action_cb", custom_utils::register_action_cb},
        {"unregister_action_cb", custom_utils::unregister_action_cb},
        {nullptr, nullptr},
    };
    bridge::set_action_state(L);
    luaL_register(L, "c_bridge", functions);
    return 1;
}
