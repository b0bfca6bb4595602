#pragma once

// Canonical texts of Lua values for comparing what conversions push.

extern "C" {
#include <lua.h>
}

#include <string>

namespace stage::test {

// The value at index as text: numbers as Lua prints them, texts in single quotes, tables
// as {key=value,...} with keys in sorted order (array keys as [1]), nested tables in
// place. Leaves the stack as it was.
std::string luaValueText(lua_State* L, int index);

// Compiles "return <expression>" and pushes its one result; fails the test on error.
void pushLuaExpression(lua_State* L, const std::string& expression);

}  // namespace stage::test
