// What the Lua stack's start costs, and the share of it that the binding modules take:
// the engine's whole start (a new LuaEngine with every binding module), the registration
// of every binding module alone on a fresh state, and the widget module "stui" and the
// video player class of "stexp" alone on a state that holds module "st".

#include "stage/foundation/AutoreleasePool.h"
#include "stage/scripting/lua-bindings/generated/experimental_video/register.h"
#include "stage/scripting/lua-bindings/generated/st/register.h"
#include "stage/scripting/lua-bindings/generated/ui/register.h"
#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "stage/scripting/lua-bindings/manual/LuaBindingModules.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

void BM_LuaStackStart(benchmark::State& state) {
    for (auto _ : state) {
        stage::LuaEngine* engine = stage::LuaEngine::getInstance();
        stage::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        benchmark::DoNotOptimize(engine->getLuaStack()->getLuaState());
        stage::ScriptEngineManager::destroyInstance();
    }
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_LuaStackStart)->Unit(benchmark::kMillisecond);

// A new state with the Lua libraries and the object tables open, as LuaStack makes it
// before registering the modules.
lua_State* newStateForModules() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    toluafix_open(L);
    toluafix_open_runtime(L);
    return L;
}

// Every binding module, in the engine's order, on a state with the Lua libraries and the
// object tables open (what LuaStack adds around it is not counted).
void BM_BindingModulesRegistration(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        lua_State* L = newStateForModules();
        g_luaType.clear();
        g_typeCast.clear();
        state.ResumeTiming();
        stage::registerLuaBindingModules(L);
        state.PauseTiming();
        lua_close(L);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BindingModulesRegistration)->Unit(benchmark::kMillisecond);

void BM_WidgetModulesRegistration(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        lua_State* L = newStateForModules();
        register_all_stage(L);
        lua_settop(L, 0);
        state.ResumeTiming();
        register_all_stage_ui(L);
        register_all_stage_experimental_video(L);
        state.PauseTiming();
        lua_close(L);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WidgetModulesRegistration)->Unit(benchmark::kMillisecond);

}  // namespace
