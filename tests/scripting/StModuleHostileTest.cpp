// Every function registered in module "st" called with hostile arguments: each count up
// to five, with nil, numbers, numeric and other strings, tables, functions, foreign and
// destroyed objects, on every kind of self. Passing means no crash and no sanitizer
// report; what each call returns is not checked here. It walks the class tables, so it
// covers every function the tables build.

#include "LuaChunks.h"
#include "support/TestPaths.h"

#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/linux/STEAGLLayer.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

// Functions a script can use to break the reference counts (over-release, leak) or to
// stop the process; the wrappers pass them on faithfully, so they are left out.
const char* const kHostileScript = R"(
local skip = { release = true, retain = true, autorelease = true, ["end"] = true }
-- A socket connects to whatever host the values name, and tests reach only 127.0.0.1; the
-- socket tests throw bad arguments at these on their own. Each view made opens a GL
-- surface, which made thousands of them the bulk of this test's time; the application and
-- cache suite calls the view factories with bad arguments instead.
local skipInClass = {
  WebSocket = { create = true, createByAProtocol = true, createByProtocolArray = true },
  GLView = { create = true, createWithRect = true, createWithFullScreen = true },
  -- The updater fetches whatever URL the values make; its own sweep points it at a closed
  -- port on 127.0.0.1.
  AssetsManager = { checkUpdate = true, update = true },
}
local destroyed = ...
local node = st.Node:create()
local other = st.Node:create()
node:addChild(other)
-- Actions of several branches: a move, an action without points, a manager.
local move = st.MoveBy:create(1, {x = 1, y = 1})
local spline = st.CardinalSplineTo:new()
local manager = st.ActionManager:new()
local animation = st.Animation:create()
-- A tile effect that never ran and a grid never initialised; tile positions far outside.
local tiles = st.FadeOutTRTiles:create(1, {width = 4, height = 4})
local bareGrid = st.Grid3D:new()
local far = {x = 1e6, y = -1e6, width = -1e6, height = 1e6}
local farOther = {x = -1e6, y = 1e6, width = 1e6, height = 1e6}
local nan = {x = 0/0, y = 0/0, width = 0/0, height = 0/0}
-- Property tables nested, and holding functions and userdata.
local nested = {a = {b = {c = {d = {1, 2, {e = "f"}}}}}, [5] = {}}
local holding = {f = function() end, u = io.stdout, n = node, {g = node}}
-- Particle systems in and out of a batch, tile layers, records and parallax nodes.
local particles = st.ParticleSystemQuad:createWithTotalParticles(8)
local batch = st.ParticleBatchNode:createWithTexture(nil)
local batched = st.ParticleSystemQuad:createWithTotalParticles(4)
if batch then batch:addChild(batched) end
local map = st.TMXTiledMap:createWithXML([[<map orientation="orthogonal" width="3" height="2" tilewidth="8" tileheight="8">
 <tileset firstgid="1" tilewidth="8" tileheight="8"><image source="none.png" width="16" height="8"/></tileset>
 <layer name="l" width="3" height="2"><data encoding="csv">1,2,0,0,1,2</data></layer>
 <objectgroup name="g"><object name="o" x="1" y="2"/></objectgroup></map>]], "")
local layer = map and map:getLayer("l")
local mapInfo = st.TMXMapInfo:new()
local parallax = st.ParallaxNode:create()
local function pack(...) return { n = select("#", ...), ... } end
local values = pack(nil, 0, -1, 7.5, 2^31, -2^63, 1/0, 0/0, "12", "-3.5", "x", "", "a\0b",
                 {}, {1, 2, 3}, {x = 1, y = "2", width = {}, r = -1}, function() end,
                 io.stdout, true, false, destroyed, node, other, st.Node, move, spline, animation,
                 tiles, bareGrid, far, farOther, nan, nested, holding, particles, batch, layer, mapInfo,
                 parallax)
local selves = pack(nil, 5, "s", {}, io.stdout, destroyed, node, other, st.Node, move, spline, manager,
                   tiles, bareGrid, particles, batch, batched, map, layer, mapInfo, parallax)
local calls = 0
local names = {}
for typeName, class in pairs(st) do
  if type(class) == "table" then
    for name, fn in pairs(class) do
      local skipped = skip[name] or (skipInClass[typeName] and skipInClass[typeName][name])
      if type(fn) == "function" and not skipped and name:sub(1, 2) ~= "__" and name:sub(1, 1) ~= "." then
        names[#names + 1] = { typeName, name, fn }
      end
    end
  end
end
table.sort(names, function(a, b) return a[1] .. "." .. a[2] < b[1] .. "." .. b[2] end)
for _, entry in ipairs(names) do
  calls = calls + callWithHostileArguments(entry[3], selves, st[entry[1]], values, 5)
end
-- The audio, component and 3D types once more with their own hostile numbers (effect ids,
-- volumes, attribute indices and times) and objects: a facade value kept across
-- destroyInstance, a model's sprite, mesh and animation, a component and its action.
local staleAudio = st.SimpleAudioEngine:getInstance()
st.SimpleAudioEngine:destroyInstance()
local sprite3d = st.Sprite3D:create(modelFile)
local mesh = sprite3d and sprite3d:getMesh()
local animation3d = st.Animation3D:create(modelFile)
local animate3d = animation3d and st.Animate3D:create(animation3d)
local component = st.Component:create()
node:addComponent(component)
local modelValues = pack(nil, 0, -1, 1, 2^32, -2^32, 1e6, -1e6, 1e9, -1e9, 0/0, 1/0, "", "x", modelFile,
                         {}, {src = 0/0, dst = 1e9}, {src = -1, dst = 2^32}, true, destroyed, node, other,
                         staleAudio, sprite3d, mesh, animation3d, animate3d, component)
local modelSelves = pack(nil, {}, destroyed, node, staleAudio, sprite3d, mesh, animation3d, animate3d, component)
local modelTypes = { SimpleAudioEngine = true, Sprite3D = true, Mesh = true, Animation3D = true,
                     Component = true, Animate3D = true }
for _, entry in ipairs(names) do
  if modelTypes[entry[1]] then
    calls = calls + callWithHostileArguments(entry[3], modelSelves, st[entry[1]], modelValues, 3)
  end
end
st.SimpleAudioEngine:destroyInstance()
modelObjects = sprite3d ~= nil and mesh ~= nil and animation3d ~= nil and animate3d ~= nil
hostileCalls = calls
hostileFunctions = #names
)";

// Sweeps the module twice in one script. The first pass calls the functions of the class tables
// with up to five arguments; the second repeats six audio, component and 3D types with values of
// their own and up to three arguments. The script works on the Lua side alone and reports through
// globals, two of which are checked below, so that a sweep that found nothing to call cannot pass.
TEST(StModuleHostile, EveryFunctionSurvivesHostileArguments) {
    // The view factories make headless surfaces here, as in the script tool.
    STEAGLLayer::setDefaultKind(STEAGLLayer::Kind::Headless);
    // The full engine is used and not a bare state, because its start-up also adds the
    // hand-written functions to the class tables, and the sweep takes whatever it finds there.
    LuaEngine* engine = LuaEngine::getInstance();
    // Installed before the script runs: objects destroyed during the sweep then get their userdata
    // emptied, which later calls depend on when they meet those objects again as arguments.
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    // Borrowed from the engine, which owns it; the test does not close it.
    lua_State* L = engine->getLuaStack()->getLuaState();
    // A real model, since the second pass needs a sprite, a mesh and an animation that exist. The
    // path also serves as one of the string arguments.
    const std::string modelFile = std::string(fixturesDir()) + "/scripting/st/triangle.c3t";
    lua_pushstring(L, modelFile.c_str());
    // Must be set before the script starts, which reads modelFile as a global. Lua has its own
    // copy of the text by then.
    lua_setglobal(L, "modelFile");
    // The script expects a destroyed object as its argument, which is supplied by this call. It
    // sorts the functions by class and name before calling them, because pairs promises no order;
    // a crash can then be met again at the same place on the next run.
    runHostileScript(L, kHostileScript);
    lua_getglobal(L, "hostileFunctions");
    // Counts each function once, however many calls it received, and leaves out the skipped ones.
    // A global that was never set reads as 0, so a script that stopped early fails here too. The
    // limit is a minimum, so new bindings do not disturb it.
    EXPECT_GE(lua_tonumber(L, -1), 132);
    lua_getglobal(L, "modelObjects");
    // The script guards each step, as in "sprite3d and sprite3d:getMesh()", so a model that failed
    // to load would not stop it: the second pass would simply run with nils in place of the
    // objects. This check makes that case a failure.
    EXPECT_TRUE(lua_toboolean(L, -1)) << "the model's objects were made";
    // Drops the two globals read above along with anything else left on the stack.
    lua_settop(L, 0);
    // Objects the script made and left to the pool die here, while the engine is still installed
    // to be told of it. With the next two lines swapped they would outlive the Lua side that knows
    // them.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Comes last, as neither engine nor L may be used once the engine is gone.
    ScriptEngineManager::destroyInstance();
}

}  // namespace
}  // namespace stage::test
