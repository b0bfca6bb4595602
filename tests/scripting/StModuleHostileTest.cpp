// Every function registered in module "st" called with hostile arguments: each count up
// to five, with nil, numbers, numeric and other strings, tables, functions, foreign and
// destroyed objects, on every kind of self. Passing means no crash and no sanitizer
// report; what each call returns is not checked here. It walks the class tables, so it
// covers every function the tables build.

#include "LuaChunks.h"
#include "support/TempDir.h"

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Touch.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"

#include <unistd.h>

namespace stage::test {
namespace {

// Functions a script can use to break the reference counts (over-release, leak) or to
// stop the process; the wrappers pass them on faithfully, so they are left out.
const char* const kHostileScript = R"(
local skip = { release = true, retain = true, autorelease = true, ["end"] = true }
local destroyed = ...
local node = st.Node:create()
local other = st.Node:create()
node:addChild(other)
local function pack(...) return { n = select("#", ...), ... } end
local values = pack(nil, 0, -1, 7.5, 2^31, -2^63, 1/0, 0/0, "12", "-3.5", "x", "", "a\0b",
                 {}, {1, 2, 3}, {x = 1, y = "2", width = {}, r = -1}, function() end,
                 io.stdout, true, false, destroyed, node, other, st.Node)
local selves = pack(nil, 5, "s", {}, io.stdout, destroyed, node, other, st.Node)
local calls = 0
local names = {}
for typeName, class in pairs(st) do
  if type(class) == "table" then
    for name, fn in pairs(class) do
      if type(fn) == "function" and not skip[name] and name:sub(1, 2) ~= "__" and name:sub(1, 1) ~= "." then
        names[#names + 1] = { typeName, name, fn }
      end
    end
  end
end
table.sort(names, function(a, b) return a[1] .. "." .. a[2] < b[1] .. "." .. b[2] end)
for _, entry in ipairs(names) do
  local fn = entry[3]
  for s = 1, selves.n + 1 do
    local self = s <= selves.n and selves[s] or st[entry[1]]
    for count = 0, 5 do
      for v = 1, values.n do
        local args = {}
        for i = 1, count do args[i] = values[((v + i * 5) % values.n) + 1] end
        pcall(fn, self, unpack(args, 1, count))
        calls = calls + 1
      end
    end
  end
end
hostileCalls = calls
hostileFunctions = #names
)";

TEST(StModuleHostile, EveryFunctionSurvivesHostileArguments) {
    TempDir scratch;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);  // anything a call writes lands here
    {
        LuaEngine* engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        lua_State* L = engine->getLuaStack()->getLuaState();
        auto* gone = new Touch();
        object_to_luaval(L, "st.Touch", gone);
        gone->release();  // the userdata is emptied
        ASSERT_EQ(luaL_loadstring(L, kHostileScript), 0) << lua_tostring(L, -1);
        lua_insert(L, -2);
        ASSERT_EQ(lua_pcall(L, 1, 0, 0), 0) << lua_tostring(L, -1);
        lua_getglobal(L, "hostileFunctions");
        EXPECT_GE(lua_tonumber(L, -1), 132);
        lua_settop(L, 0);
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }
    ASSERT_EQ(chdir(previous), 0);
}

}  // namespace
}  // namespace stage::test
