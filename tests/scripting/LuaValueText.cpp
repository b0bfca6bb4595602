/*
 * Turns Lua values into text that tests can compare, and evaluates Lua expressions for them.
 * luaValueText starts valueText at depth 0; valueText handles each type and calls itself for table
 * entries, with keyText writing the keys. Each step pops what it pushes, which the table walk
 * relies on. pushLuaExpression, in contrast, leaves one value behind for its caller.
 */
#include "LuaValueText.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
}

#include <algorithm>
#include <utility>
#include <vector>

namespace stage::test {

namespace {

// Declared early because keyText and valueText call each other.
std::string valueText(lua_State* L, int index, int depth);

// Number keys go through valueText, which converts a copy, so the key that lua_next needs stays a
// number. Text keys are cut at the first zero byte.
std::string keyText(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TNUMBER) return "[" + valueText(L, index, 0) + "]";
    if (lua_type(L, index) == LUA_TSTRING) return lua_tostring(L, index);
    return "<" + std::string(luaL_typename(L, index)) + ">";
}

// Tables nested deeper than this (or containing themselves) are shown as "{...}".
constexpr int kMaxDepth = 20;

std::string valueText(lua_State* L, int index, int depth) {
    // Later pushes would shift a relative index, so it is made absolute: with three values on the
    // stack, -1 becomes 3.
    if (index < 0) index = lua_gettop(L) + index + 1;
    switch (lua_type(L, index)) {
        case LUA_TNIL:
            return "nil";
        case LUA_TBOOLEAN:
            return lua_toboolean(L, index) ? "true" : "false";
        case LUA_TNUMBER: {
            // lua_tostring turns a number into a string in place, so it works on a copy and the
            // caller's value keeps its type.
            lua_pushvalue(L, index);
            std::string text = lua_tostring(L, -1);
            lua_pop(L, 1);
            return text;
        }
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return "'" + std::string(text, length) + "'";
        }
        case LUA_TTABLE: {
            if (depth >= kMaxDepth) return "{...}";
            std::vector<std::pair<std::string, std::string>> entries;
            lua_pushnil(L);
            while (lua_next(L, index) != 0) {
                entries.emplace_back(keyText(L, -2), valueText(L, -1, depth + 1));
                lua_pop(L, 1);
            }
            // Lua walks tables in no fixed order. The sort is by text, so [10] comes before [2].
            std::sort(entries.begin(), entries.end());
            std::string text = "{";
            for (const auto& entry : entries) {
                // A length above 1 means that an entry already follows the brace.
                if (text.size() > 1) text += ",";
                text += entry.first + "=" + entry.second;
            }
            return text + "}";
        }
        default:
            return "<" + std::string(luaL_typename(L, index)) + ">";
    }
}

}  // namespace

std::string luaValueText(lua_State* L, int index) { return valueText(L, index, 0); }

void pushLuaExpression(lua_State* L, const std::string& expression) {
    std::string chunk = "return " + expression;
    // A failed load skips the call. Either failure leaves its message on top, which is replaced
    // with nil so that the caller still finds one value.
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

}  // namespace stage::test
