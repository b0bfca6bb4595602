/*
 * Runs Lua source on a given state and turns load and run errors into failures of the current
 * test. The evaluating and collecting helpers copy Lua strings into C++ strings before popping
 * them, since the pointers are only good while the value is on the stack. The hostile runner
 * builds on runLuaChunk: it defines a global helper function first, then calls the script with an
 * emptied userdata.
 */
#include "LuaChunks.h"
#include "support/TempDir.h"

#include "stage/foundation/Touch.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"

#include <gtest/gtest.h>

#include <unistd.h>

extern "C" {
#include <lauxlib.h>
}

namespace stage::test {

void runLuaChunk(lua_State* L, const std::string& code) {
    int top = lua_gettop(L);
    ASSERT_EQ(luaL_loadstring(L, code.c_str()), 0) << lua_tostring(L, -1);
    if (lua_pcall(L, 0, 0, 0) != 0) ADD_FAILURE() << lua_tostring(L, -1);
    lua_settop(L, top);
}

std::string evalLuaChunk(lua_State* L, const std::string& code) {
    const int top = lua_gettop(L);
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_settop(L, top);
        return "<error>";
    }
    std::string text;
    for (int i = top + 1; i <= lua_gettop(L); ++i) {
        // The separator depends on the text so far, so a leading empty result adds no space: ''
        // and 'a' give "a".
        if (!text.empty()) text += " ";
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        text += lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return text;
}

std::vector<std::string> collectedLuaErrors(lua_State* L) {
    std::vector<std::string> list;
    lua_getglobal(L, "errors");
    // If "errors" is not a table the body never runs and the list is empty; the pop after the loop
    // removes the global's value either way.
    for (int i = 1; lua_istable(L, -1); ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        list.push_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return list;
}

namespace {

// The modulo walks through values from a start that shifts with v: with 10 values, stride 7 and v
// = 1, the arguments are values 9, 6 and 3. The explicit count given to unpack keeps nil
// arguments, also at the end.
const char* const kHostileCalls = R"(
function callWithHostileArguments(fn, selves, class, values, stride)
  local calls = 0
  for s = 1, selves.n + 1 do
    local self = s <= selves.n and selves[s] or class
    for count = 0, 5 do
      for v = 1, values.n do
        local args = {}
        for i = 1, count do args[i] = values[((v + i * stride) % values.n) + 1] end
        pcall(fn, self, unpack(args, 1, count))
        calls = calls + 1
      end
    end
  end
  return calls
end
)";

}  // namespace

void runHostileScript(lua_State* L, const char* script) {
    TempDir scratch;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    runLuaChunk(L, kHostileCalls);
    auto* gone = new Touch();
    object_to_luaval(L, "st.Touch", gone);
    gone->release();  // the userdata is emptied
    if (luaL_loadstring(L, script) != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
    } else {
        // Moves the loaded chunk below the userdata, the order in which lua_pcall expects a
        // function and its argument.
        lua_insert(L, -2);
        if (lua_pcall(L, 1, 0, 0) != 0) ADD_FAILURE() << lua_tostring(L, -1);
    }
    // Empties the whole stack, so a caller must keep nothing on it across this call.
    lua_settop(L, 0);
    ASSERT_EQ(chdir(previous), 0);
}

}  // namespace stage::test
