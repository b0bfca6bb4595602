// What a script pays for one call into module "st": a getter, node:setPosition(x, y)
// and st.Director:getInstance(), each timed in a Lua loop of 100,000 calls and reported
// net of the same loop left empty (counter net_ns, nanoseconds per call). The action
// cases run in the engine's own script state (the hand-written functions registered, and
// objects emptied when they die): an object result the script already holds
// (action:getTarget() through a local function variable, beside action:getDuration()),
// a method found four bases up (moveTo:getTag(), beside speed:getSpeed() found on the
// object's own class) and st.MoveBy:create(1, v). bench/scripting/call-path.lua gives
// their ratios as a script sees them, through stagelua.

#include "stage/foundation/AutoreleasePool.h"
#include "stage/scripting/lua-bindings/generated/st/register.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <chrono>
#include <new>
#include <string>

namespace {

constexpr int kCalls = 100000;

// A script state with module "st" and a node in the global "node": a bare state with the
// generated module alone, or the engine's own (every module, the hand-written functions,
// and objects emptied in scripts when they die).
class ModuleState {
public:
    enum Kind { Bare, Engine };
    explicit ModuleState(Kind kind = Bare) : L(open(kind)), kind(kind) {
        lua_settop(L, 0);
        luaL_dostring(L, "node = st.Node:create() node:retain()\n"
                         "v = {x = 1, y = 2}\n"
                         "action = st.MoveTo:create(1, v) action:retain() action:startWithTarget(node)\n"
                         "speed = st.Speed:create(st.MoveBy:create(1, v), 1) speed:retain()\n"
                         "held = {node, action, speed}");
        lua_settop(L, 0);
    }
    ~ModuleState() {
        luaL_dostring(L, "for _, object in ipairs(held) do object:release() end");
        if (kind == Engine) {
            stage::PoolManager::getInstance()->getCurrentPool()->clear();
            stage::ScriptEngineManager::destroyInstance();
        } else {
            lua_close(L);
            stage::PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }
    // A function running `body` kCalls times with the node in `n`, left on the stack.
    bool load(const char* body) {
        std::string code = "local n, st = node, st local getX, setPosition = n.getPositionX, n.setPosition "
                           "local action, moveTo, speed, v = action, action, speed, v "
                           "local getTarget, getDuration, MoveBy = action.getTarget, action.getDuration, st.MoveBy "
                           "return function() for i = 1, " + std::to_string(kCalls) +
                           " do " + body + " end end";
        if (luaL_dostring(L, code.c_str()) != 0) return false;
        return lua_isfunction(L, -1);
    }
    double seconds(int fn) {
        auto start = std::chrono::steady_clock::now();
        lua_pushvalue(L, fn);
        lua_call(L, 0, 0);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    lua_State* const L;

private:
    const Kind kind;
    static lua_State* open(Kind kind) {
        if (kind == Engine) {
            stage::LuaEngine* engine = stage::LuaEngine::getInstance();
            stage::ScriptEngineManager::getInstance()->setScriptEngine(engine);
            return engine->getLuaStack()->getLuaState();
        }
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        toluafix_open(L);
        toluafix_open_runtime(L);
        register_all_stage(L);
        return L;
    }
};

void callLoop(benchmark::State& state, const char* body, const char* needs, ModuleState* given = nullptr,
              ModuleState::Kind kind = ModuleState::Bare) {
    ModuleState own(kind);
    ModuleState& lua = given ? *given : own;
    if (needs) {
        std::string check = std::string("return ") + needs + " ~= nil";
        luaL_dostring(lua.L, check.c_str());
        if (!lua_toboolean(lua.L, -1)) {
            state.SkipWithError("not bound in this build");
            return;
        }
        lua_settop(lua.L, 0);
    }
    if (!lua.load(body) || !lua.load("")) {
        state.SkipWithError(lua_tostring(lua.L, -1));
        return;
    }
    const int calls = 1, empty = 2;
    double callTime = 0, emptyTime = 0;
    for (auto _ : state) {
        double t = lua.seconds(calls);
        state.SetIterationTime(t);
        callTime += t;
        emptyTime += lua.seconds(empty);
        state.PauseTiming();
        stage::PoolManager::getInstance()->getCurrentPool()->clear();  // what the calls made
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations()) * kCalls;
    state.counters["call_ns"] = callTime / n * 1e9;
    state.counters["empty_ns"] = emptyTime / n * 1e9;
    state.counters["net_ns"] = (callTime - emptyTime) / n * 1e9;
}

// The floor the goal is measured against: a plain C-API userdata with its methods in an
// __index table and a luaL_checkudata type check, setting two floats.
struct PlainPoint {
    float x, y;
};

int plainSetPosition(lua_State* L) {
    auto* p = static_cast<PlainPoint*>(luaL_checkudata(L, 1, "PlainPoint"));
    p->x = static_cast<float>(luaL_checknumber(L, 2));
    p->y = static_cast<float>(luaL_checknumber(L, 3));
    return 0;
}

void BM_FloorPlainUserdataMethod(benchmark::State& state) {
    ModuleState lua;
    new (lua_newuserdata(lua.L, sizeof(PlainPoint))) PlainPoint{0, 0};
    luaL_newmetatable(lua.L, "PlainPoint");
    lua_newtable(lua.L);
    lua_pushcfunction(lua.L, plainSetPosition);
    lua_setfield(lua.L, -2, "setPosition");
    lua_setfield(lua.L, -2, "__index");
    lua_setmetatable(lua.L, -2);
    lua_setglobal(lua.L, "node");
    callLoop(state, "n:setPosition(i, i)", nullptr, &lua);
}

void BM_NodeGetter(benchmark::State& state) { callLoop(state, "n:getPositionX()", nullptr); }
void BM_NodeSetPosition(benchmark::State& state) { callLoop(state, "n:setPosition(i, i)", nullptr); }
// The two halves of a method call: finding the method on the object, and the wrapper.
void BM_NodeMethodLookup(benchmark::State& state) { callLoop(state, "local f = n.getPositionX", nullptr); }
void BM_NodeGetterCached(benchmark::State& state) { callLoop(state, "getX(n)", nullptr); }
void BM_NodeSetPositionCached(benchmark::State& state) { callLoop(state, "setPosition(n, i, i)", nullptr); }
void BM_DirectorGetInstance(benchmark::State& state) {
    callLoop(state, "st.Director:getInstance()", "st.Director.getInstance");
}

// The call path's two costs, each beside the call it is measured against.
void BM_ActionGetDurationCached(benchmark::State& state) {
    callLoop(state, "getDuration(action)", nullptr, nullptr, ModuleState::Engine);
}
void BM_ActionGetTargetHeldCached(benchmark::State& state) {
    callLoop(state, "getTarget(action)", nullptr, nullptr, ModuleState::Engine);
}
void BM_SpeedGetSpeedOwnClass(benchmark::State& state) {
    callLoop(state, "speed:getSpeed()", nullptr, nullptr, ModuleState::Engine);
}
void BM_MoveToGetTagFourBasesUp(benchmark::State& state) {
    callLoop(state, "moveTo:getTag()", nullptr, nullptr, ModuleState::Engine);
}
void BM_MoveByCreate(benchmark::State& state) {
    callLoop(state, "MoveBy:create(1, v)", nullptr, nullptr, ModuleState::Engine);
}

BENCHMARK(BM_FloorPlainUserdataMethod)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeGetter)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeSetPosition)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeMethodLookup)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeGetterCached)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeSetPositionCached)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectorGetInstance)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActionGetDurationCached)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActionGetTargetHeldCached)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpeedGetSpeedOwnClass)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveToGetTagFourBasesUp)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveByCreate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace
