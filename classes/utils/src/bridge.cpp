/*
 * Runs native class methods by name and passes native events to a Lua function. The four call
 * functions wrap their argument in a BridgeValue and share one lookup and invocation, which
 * reports failure as 1 plus a text. In the other direction, on_action uses a Lua state and a
 * registry reference kept in file-wide variables, so both must be set before an event can reach
 * the script.
 */
#include "classes/utils/src/bridge.h"

#include "classes/utils/src/custom_utils.h"
#include "stage/platform/linux/ClassRegistry.h"
#include "stage/scripting/lua-bindings/manual/LuaStack.h"

extern "C" {
#include <lauxlib.h>
}

#include <cstdio>
#include <exception>

namespace bridge {

namespace {

lua_State* s_state = nullptr;
int s_ref = -1;  // -1: no function

int invoke(const std::string& cls, const std::string& selector, const stage::BridgeValue& arg,
           std::string& result) {
    stage::ClassRegistry& registry = stage::ClassRegistry::instance();
    if (!registry.hasClass(cls)) {
        result = "Can not find Class.";
        return 1;
    }
    // A bare ":" is what the one-argument callers produce from an empty method name, so both forms
    // of an empty name stop here.
    if (selector.empty() || selector == ":") {
        result = "Can not find Method.";
        return 1;
    }
    const stage::ClassMethod* method = registry.find(cls, selector);
    if (!method || !method->invoke) {
        result = "GetClassMethod fail.";
        return 1;
    }
    // Only exceptions derived from std::exception become a result text; anything else thrown by
    // the method passes on to the caller.
    try {
        const stage::BridgeValue value = method->invoke(arg);
        // Methods reached this way return a string or nil; anything else reads as "".
        result = value.kind == stage::BridgeValue::Kind::String ? value.text : std::string();
        return 0;
    } catch (const std::exception& e) {
        result = e.what();
        return 1;
    }
}

}  // namespace

int call_with_none(const std::string& cls, const std::string& method, std::string& result) {
    return invoke(cls, method, stage::BridgeValue::nil(), result);
}

// The appended colon marks a method that takes an argument: "add" is looked up as "add:", while
// call_with_none looks up plain "add".
int call_with_int(const std::string& cls, const std::string& method, int value, std::string& result) {
    return invoke(cls, method + ":", stage::BridgeValue::ofInt(value), result);
}

int call_with_string(const std::string& cls, const std::string& method, const std::string& value,
                     std::string& result) {
    return invoke(cls, method + ":", stage::BridgeValue::ofString(value), result);
}

int call_with_string_map(const std::string& cls, const std::string& method,
                         const std::map<std::string, std::string>& values, std::string& result) {
    stage::BridgeValue dict = stage::BridgeValue::dictionary();
    for (const auto& pair : values) dict.set(pair.first, stage::BridgeValue::ofString(pair.second));
    return invoke(cls, method + ":", dict, result);
}

void on_action(std::string cls, std::string method, std::string result) {
    lua_State* L = s_state;
    if (!L) {
        custom_utils::printMessage("lus state nil.");
        return;
    }
    const int top = lua_gettop(L);
    // With s_ref at -1 the registry lookup normally yields nil, which ends in the message below
    // instead of a call.
    lua_rawgeti(L, LUA_REGISTRYINDEX, s_ref);
    if (lua_isnil(L, -1)) {
        custom_utils::printMessage("call back func nil.");
        lua_settop(L, top);
        return;
    }
    lua_pushlstring(L, cls.data(), cls.size());
    lua_pushlstring(L, method.data(), method.size());
    lua_pushlstring(L, result.data(), result.size());
    // The error goes out with the calls it passed through: no other report sees it.
    lua_pushcfunction(L, stage::addScriptTraceback);
    // The handler has to sit beneath the function and its three arguments. With top at 5 it moves
    // to slot 6, the function to 7 and the arguments to 8 through 10.
    lua_insert(L, top + 1);
    if (lua_pcall(L, 3, 0, top + 1) != 0) {
        custom_utils::printMessage("on action err");
        const char* text = lua_tostring(L, -1);
        std::printf("\n%s\n", text ? text : "(an error value that is no text)");
        std::fflush(stdout);
    }
    // Drops the handler and any error value, leaving the stack at the height it had on entry.
    lua_settop(L, top);
}

void set_action_state(lua_State* L) { s_state = L; }
lua_State* action_state() { return s_state; }
int action_ref() { return s_ref; }
void set_action_ref(int ref) { s_ref = ref; }

}  // namespace bridge
