// The control family's costs.
//
// BM_ControlEventToNative: one sendActionsForControlEvents reaching one native invocation.
// BM_ControlEventToLua: one sendActionsForControlEvents reaching one Lua handler through
// the script engine (the control made while the Lua engine is installed).
// BM_ButtonPressRelease: one touch began and ended on a ControlButton through the event
// dispatcher: two layouts and two zoom actions per iteration.
// BM_ButtonsFrame: one frame of a running scene holding 200 buttons on screen.
#include "stage/extension/Control.h"
#include "stage/extension/ControlButton.h"
#include "stage/extension/Scale9Sprite.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/Touch.h"
#include "stage/platform/Image.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Scene.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"
#include "stage/text/Label.h"

#include "bench/support/HeadlessDirector.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
}

namespace {

using namespace stage;
using extension::Control;
using extension::ControlButton;
using extension::Scale9Sprite;

// Measures control events sent to native and Lua targets, a button pressed through the dispatcher,
// and whole frames full of buttons. The benchmarks work on one headless director and its running
// scene, so each has to take back what it added: nodes leave the scene, the autorelease pool is
// cleared and the script engine is uninstalled. The counting targets show how many calls arrived
// per iteration, which would reveal a send that reached nobody.
constexpr float kWidth = 960;
constexpr float kHeight = 640;

// Derives from Ref because event targets are passed as Ref pointers. The instances live on the
// stack, so a control must send them nothing after the benchmark function returns.
class Counter : public Ref {
public:
    void onEvent(Ref*, Control::EventType) { ++count; }
    long count = 0;
};

void BM_ControlEventToNative(benchmark::State& state) {
    if (!bench::headlessDirector("bench_extension", kWidth, kHeight)) return state.SkipWithError("no GL");
    Control* control = Control::create();
    // create gives an autoreleased object; this reference keeps the control valid until the
    // release after the loop.
    control->retain();
    Counter counter;
    control->addTargetWithActionForControlEvents(&counter, STAGE_CONTROL_SELECTOR(Counter::onEvent),
                                                 Control::EventType::TOUCH_UP_INSIDE);
    for (auto _ : state) control->sendActionsForControlEvents(Control::EventType::TOUCH_UP_INSIDE);
    // 1 means that each send reached the target exactly once.
    state.counters["calls"] = static_cast<double>(counter.count) / static_cast<double>(state.iterations());
    control->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ControlEventToNative);

void BM_ControlEventToLua(benchmark::State& state) {
    if (!bench::headlessDirector("bench_extension", kWidth, kHeight)) return state.SkipWithError("no GL");
    LuaEngine* engine = LuaEngine::getInstance();
    // Has to come before Control::create, because a control is script-driven only if the engine is
    // installed when it is made.
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    // Google Benchmark may run this function several times with different iteration counts.
    // Setting calls back to 0 here keeps the ratio below tied to the current run.
    if (luaL_dostring(L, "calls = 0 function onUp(control, value) calls = calls + 1 end") != 0) {
        // The message belongs to the Lua state, so it is handed over before the engine manager is
        // destroyed.
        state.SkipWithError(lua_tostring(L, -1));
        ScriptEngineManager::destroyInstance();
        return;
    }
    Control* control = Control::create();  // script-driven: the Lua engine is installed
    control->retain();
    lua_getglobal(L, "onUp");
    // The reference made here keeps the Lua function reachable after the stack slot is popped. The
    // handler type must be the one the control looks up for TOUCH_UP_INSIDE, or the counter would
    // stay at 0.
    ScriptHandlerMgr::getInstance()->addObjectHandler(control, toluafix_ref_function(L, -1, 0),
                                                      ScriptHandlerMgr::HandlerType::CONTROL_EVENT_5);
    lua_pop(L, 1);
    for (auto _ : state) control->sendActionsForControlEvents(Control::EventType::TOUCH_UP_INSIDE);
    lua_getglobal(L, "calls");
    state.counters["calls"] = lua_tonumber(L, -1) / static_cast<double>(state.iterations());
    lua_pop(L, 1);
    // Done while the control and the engine both still exist, since the handler is registered for
    // the control and refers to a Lua function.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(control);
    control->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Comes last, after the control is released, and keeps the benchmarks that follow from
    // creating script-driven controls.
    ScriptEngineManager::destroyInstance();
}
BENCHMARK(BM_ControlEventToLua);

Scale9Sprite* buttonBackground() {
    // Made on the first call, so a director with a GL surface must already exist. The extra retain
    // holds the texture for the rest of the process, even if the cache lets go of it.
    static Texture2D* texture = [] {
        std::vector<unsigned char> pixels(16 * 16 * 4, 200);
        auto* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8);
        Texture2D* made = Director::getInstance()->getTextureCache()->addImage(image, "bench:button");
        made->retain();
        image->release();
        return made;
    }();
    return Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 16, 16)));
}

// The button is returned without a reference for the caller, who has to add it to a parent before
// the autorelease pool is cleared.
ControlButton* makeButton(const std::string& title, const Vec2& position) {
    ControlButton* button = ControlButton::create(Label::createWithSystemFont(title, "DejaVu Sans", 14),
                                                  buttonBackground());
    button->setPosition(position);
    return button;
}

void BM_ButtonPressRelease(benchmark::State& state) {
    Director* director = bench::headlessDirector("bench_extension", kWidth, kHeight);
    if (!director) return state.SkipWithError("no GL");
    Scene* scene = director->getRunningScene();
    ControlButton* button = makeButton("Press", Vec2(kWidth / 2, kHeight / 2));
    scene->addChild(button);
    Counter counter;
    button->addTargetWithActionForControlEvents(&counter, STAGE_CONTROL_SELECTOR(Counter::onEvent),
                                                Control::EventType::TOUCH_UP_INSIDE);
    Touch touch;
    // The same point as the position of the button, so both the press and the release hit it and
    // TOUCH_UP_INSIDE is sent.
    touch.setTouchInfo(0, kWidth / 2, kHeight / 2);
    EventTouch began, ended;
    began.setEventCode(EventTouch::EventCode::BEGAN);
    // Both events hold a pointer to the same Touch, which lets the release be matched with the
    // press before it. The order in the loop matters for the same reason.
    began.setTouches({&touch});
    ended.setEventCode(EventTouch::EventCode::ENDED);
    ended.setTouches({&touch});
    EventDispatcher* dispatcher = director->getEventDispatcher();
    for (auto _ : state) {
        dispatcher->dispatchEvent(&began);
        dispatcher->dispatchEvent(&ended);
    }
    state.counters["releases"] = static_cast<double>(counter.count) / static_cast<double>(state.iterations());
    // The button goes before counter leaves scope, so it cannot call a target that no longer
    // exists.
    button->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ButtonPressRelease);

void BM_ButtonsFrame(benchmark::State& state) {
    Director* director = bench::headlessDirector("bench_extension", kWidth, kHeight);
    if (!director) return state.SkipWithError("no GL");
    Scene* scene = director->getRunningScene();
    Node* screen = Node::create();
    for (int i = 0; i < 200; ++i) {
        // Ten columns and twenty rows: button 0 is at (60, 30) and button 199 at (870, 600), so
        // their positions lie inside the 960 by 640 view.
        const Vec2 at(60 + static_cast<float>(i % 10) * 90, 30 + static_cast<float>(i / 10) * 30);
        screen->addChild(makeButton("Button " + std::to_string(i), at));
    }
    scene->addChild(screen);
    for (auto _ : state) {
        bench::advanceClock();
        director->mainLoop();
    }
    // Waits for outstanding GL work before the buttons are removed. It follows the loop, so the
    // wait is not part of the frame time.
    glFinish();
    screen->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ButtonsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
