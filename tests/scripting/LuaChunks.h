#pragma once

// Running test chunks and reading what the scripts' error handler collected, shared by the
// scripting fixtures.

extern "C" {
#include <lua.h>
}

#include <string>
#include <vector>

namespace stage::test {

// Runs `code` on L; a load or run error fails the current test. The stack is left as it was.
void runLuaChunk(lua_State* L, const std::string& code);
// The values `code` returns as text (tostring; "nil" for nil), joined by spaces; a load or
// run error fails the current test and gives "<error>". The stack is left as it was.
std::string evalLuaChunk(lua_State* L, const std::string& code);
// The strings of the global table "errors", in order.
std::vector<std::string> collectedLuaErrors(lua_State* L);

}  // namespace stage::test
