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

// Runs a hostile-arguments script in a scratch working folder (anything a call writes
// lands there) with a destroyed engine object as its argument (`...`). The script may
// call `callWithHostileArguments(fn, selves, class, values, stride)`: fn with each self
// of the packed list selves and then class, with 0 to 5 arguments drawn from the packed
// list values (stride apart), each call protected; it returns the number of calls. A
// failure of the script itself fails the current test.
void runHostileScript(lua_State* L, const char* script);

}  // namespace stage::test
