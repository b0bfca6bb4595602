// One touch delivered to a script function and its answer back: a touch-began event
// dispatched to a one-by-one listener whose script function claims it, through the two
// ways scripts take touches (a script listener, and a layer's touch function switched on
// with setTouchEnabled). Each iteration dispatches one began and one ended event.

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/Touch.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Node.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
}

#include <tolua++.h>

namespace {

// Runs setup in the engine's script state, takes the listener the global "listener"
// holds (or the layer listener setup registered at fixed priority 1) and dispatches
// touches to it.
void touchRoundTrip(benchmark::State& state, const char* setup, bool layer) {
    stage::LuaEngine* engine = stage::LuaEngine::getInstance();
    stage::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    if (luaL_dostring(L, setup) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        stage::ScriptEngineManager::destroyInstance();
        return;
    }
    stage::EventDispatcher* dispatcher = nullptr;
    lua_getglobal(L, "target");
    auto* node = static_cast<stage::Node*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    dispatcher = node ? node->getEventDispatcher() : nullptr;
    if (!dispatcher) {
        state.SkipWithError("no dispatcher");
        stage::ScriptEngineManager::destroyInstance();
        return;
    }
    dispatcher->setEnabled(true);
    if (!layer) {
        lua_getglobal(L, "listener");
        auto* listener = static_cast<stage::EventListener*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }
    stage::Touch touch;
    touch.setTouchInfo(0, 10, 10);
    stage::EventTouch began, ended;
    began.setEventCode(stage::EventTouch::EventCode::BEGAN);
    began.setTouches({&touch});
    ended.setEventCode(stage::EventTouch::EventCode::ENDED);
    ended.setTouches({&touch});
    for (auto _ : state) {
        dispatcher->dispatchEvent(&began);
        dispatcher->dispatchEvent(&ended);
    }
    lua_getglobal(L, "claims");
    state.counters["claimed"] = lua_tonumber(L, -1) / static_cast<double>(state.iterations());
    lua_pop(L, 1);
    dispatcher->removeAllEventListeners();
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
    stage::ScriptEngineManager::destroyInstance();
}

void BM_TouchToScriptListener(benchmark::State& state) {
    touchRoundTrip(state,
                   "claims = 0 target = st.Node:create() listener = st.EventListenerTouchOneByOne:create()\n"
                   "listener:registerScriptHandler(function(touch, event) claims = claims + 1 return true end, 40)\n"
                   "listener:registerScriptHandler(function(touch, event) end, 42)",
                   false);
}
BENCHMARK(BM_TouchToScriptListener);

void BM_TouchToLayerFunction(benchmark::State& state) {
    touchRoundTrip(state,
                   "claims = 0 target = st.Layer:create()\n"
                   "target:registerScriptTouchHandler(function(phase, x, y)"
                   " if phase == 'began' then claims = claims + 1 end return true end, false, 1)\n"
                   "target:setTouchEnabled(true)",
                   true);
}
BENCHMARK(BM_TouchToLayerFunction);

}  // namespace
