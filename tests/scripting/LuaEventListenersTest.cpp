// Listeners made and filled by scripts: the native callbacks they get, what clones keep,
// and how long their script functions live.

#include "ScriptBindingFixture.h"

#include "stage/foundation/Acceleration.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/EventAcceleration.h"
#include "stage/foundation/EventCustom.h"
#include "stage/foundation/EventListenerFocus.h"
#include "stage/foundation/EventListenerKeyboard.h"
#include "stage/foundation/EventListenerMouse.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/foundation/EventMouse.h"
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/Touch.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"

namespace stage::test {
namespace {

using LuaEventListenersTest = ScriptBindingTest;
using HandlerType = ScriptHandlerMgr::HandlerType;

// Takes the kind as a plain number, the way the scripts below write it, and gives 0 when the
// object has no function of that kind.
int handlerOf(void* object, int kind) {
    return ScriptHandlerMgr::getInstance()->getObjectHandler(object, static_cast<HandlerType>(kind));
}

// The native callback turns the script's result into a bool: whether this listener claims the
// touch. The rule follows the integer result, not Lua's idea of truth, so 0 does not claim
// although Lua treats it as true.
TEST_F(LuaEventListenersTest, ATouchBeganFunctionClaimsOnlyWithANonZeroResult) {
    run("listener = st.EventListenerTouchOneByOne:create() result = nil\n"
        "listener:registerScriptHandler(function(touch, event) seen = tolua.type(touch) .. ',' .. tolua.type(event)"
        " return result end, 40)");
    auto* listener = global<EventListenerTouchOneByOne>("listener");
    ASSERT_NE(listener, nullptr);
    ASSERT_TRUE(listener->onTouchBegan);
    Touch touch;
    EventTouch event;
    const std::pair<const char*, bool> cases[] = {{"nil", false}, {"false", false}, {"0", false},
                                                  {"true", true}, {"2", true},      {"error('x')", false}};
    for (const auto& [result, claims] : cases) {
        SCOPED_TRACE(result);
        // The expression sits inside a function so that error('x') is raised when the callback
        // runs. Evaluated directly, it would raise inside run() and fail the test there.
        run(std::string("result = nil function makeResult() return ") + result + " end");
        // Registering again for kind 40 replaces the function while the listener stays the same.
        run("listener:registerScriptHandler(function(touch, event) seen = tolua.type(touch) .. ',' .. "
            "tolua.type(event) return makeResult() end, 40)");
        EXPECT_EQ(listener->onTouchBegan(&touch, &event), claims);
        // "seen" is assigned before makeResult is called, so the arguments are recorded even in
        // the case that raises.
        EXPECT_EQ(eval("seen"), "st.Touch,st.EventTouch");
    }
}

// Feeds in a touch kind on a keyboard listener, NaN as a kind, a missing kind, a string in place
// of the function, and 47, just below the mouse kinds 48 to 51. The count of live ids must not
// move, which shows that a refused call does not keep a reference to its function.
TEST_F(LuaEventListenersTest, KindsOfAnotherListenerAndWrongCountsRegisterNothing) {
    const int ids = liveFunctionIds();
    run("keyboard = st.EventListenerKeyboard:create() fn = function() end\n"
        "keyboard:registerScriptHandler(fn, 41) keyboard:registerScriptHandler(fn, 0 / 0)\n"
        "keyboard:registerScriptHandler(fn) keyboard:registerScriptHandler('fn', 38)\n"
        "mouse = st.EventListenerMouse:create(1) mouse:registerScriptHandler(fn, 47)\n"
        "created = select('#', st.EventListenerTouchAllAtOnce:create(1)) + select('#', st.EventListenerFocus:create(2))"
        " + select('#', st.EventListenerMouse:create())");
    EXPECT_EQ(liveFunctionIds(), ids);
    // A create call with the wrong number of arguments returns no value at all, not nil:
    // select('#') would count a nil as 1, and the sum would then not be 0.
    EXPECT_EQ(eval("created"), "0");
    auto* keyboard = global<EventListenerKeyboard>("keyboard");
    EXPECT_FALSE(keyboard->onKeyPressed);
    EXPECT_FALSE(keyboard->onKeyReleased);
}

// Clones by way of the script, then destroys the source to show that the copy depends on nothing
// the source owned.
TEST_F(LuaEventListenersTest, AOneByOneCloneKeepsSwallowingAndOutlivesItsSource) {
    run("calls = 0 source = st.EventListenerTouchOneByOne:create() source:retain()\n"
        "source:registerScriptHandler(function() calls = calls + 1 return true end, 40)\n"
        "source:registerScriptHandler(function() calls = calls + 10 end, 42)");
    auto* source = global<EventListenerTouchOneByOne>("source");
    source->setSwallowTouches(true);
    run("copy = source:clone()");
    auto* copy = global<EventListenerTouchOneByOne>("copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSwallowTouches());
    // The copy has an id of its own, so removing the source's function leaves the copy's in place.
    // Kind 41 was never registered and stays 0 in the copy.
    EXPECT_NE(handlerOf(copy, 40), handlerOf(source, 40));
    EXPECT_EQ(handlerOf(copy, 41), 0);
    // The copy must be retained before the pool is cleared, as the pool held its only reference.
    // The source was retained in the script, so it survives the clearing and goes at
    // source:release().
    copy->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    run("source:release() source = nil");
    Touch touch;
    EventTouch event;
    EXPECT_TRUE(copy->onTouchBegan(&touch, &event));
    copy->onTouchEnded(&touch, &event);
    // 1 from the began function plus 10 from the ended one: both still run, and each ran once.
    EXPECT_EQ(eval("calls"), "11");
    copy->release();
}

TEST_F(LuaEventListenersTest, AMouseCloneHasExactlyTheSourcesKinds) {
    run("source = st.EventListenerMouse:create(0) seen = {}\n"
        "source:registerScriptHandler(function(e) seen[#seen + 1] = 'down' end, 48)\n"
        "source:registerScriptHandler(function(e) seen[#seen + 1] = 'up' end, 49)\n"
        "copy = source:clone()");
    auto* copy = global<EventListenerMouse>("copy");
    ASSERT_NE(copy, nullptr);
    // Kinds 48 and 49 must have a function and 50 and 51 must not, so one comparison covers both
    // directions.
    for (int kind = 48; kind <= 51; ++kind) EXPECT_EQ(handlerOf(copy, kind) != 0, kind <= 49) << kind;
    // The callbacks themselves stay empty; the clone does not install ones that would find no
    // function when called.
    EXPECT_FALSE(copy->onMouseMove);
    EXPECT_FALSE(copy->onMouseScroll);
    EventMouse event(EventMouse::MouseEventType::MOUSE_DOWN);
    copy->onMouseDown(&event);
    copy->onMouseUp(&event);
    EXPECT_EQ(eval("table.concat(seen, ',')"), "down,up");
}

// A focus listener has a single callback, so its script function is registered without a kind.
// Both listeners are retained in the script, so clearing the pool leaves the script's references
// as the last ones.
TEST_F(LuaEventListenersTest, AFocusCloneKeepsCallingAfterItsSourceIsDestroyed) {
    run("calls = 0 source = st.EventListenerFocus:create() source:retain()\n"
        "source:registerScriptHandler(function(losing, gaining) calls = calls + 1 args = select('#', losing, gaining) end)\n"
        "copy = source:clone() copy:retain()");
    auto* copy = global<EventListenerFocus>("copy");
    ASSERT_NE(copy, nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
    run("source:release() source = nil");
    ASSERT_TRUE(copy->onFocusChanged);
    // Both widgets may be null; the script function is still called once.
    copy->onFocusChanged(nullptr, nullptr);
    EXPECT_EQ(eval("calls"), "1");
    EXPECT_EQ(eval("args"), "2");
    run("copy:release() copy = nil");
}

// Sends the events through a real dispatcher instead of calling the callbacks, so it also covers
// the type and name under which each listener is found.
TEST_F(LuaEventListenersTest, CustomAndAccelerationListenersHandTheirEventsToTheScript) {
    run("seen = {}\n"
        "custom = st.EventListenerCustom:create('ping', function(event) seen[#seen + 1] = tolua.type(event) end)\n"
        "acc = st.EventListenerAcceleration:create(function(event, x, y, z, t)"
        " seen[#seen + 1] = string.format('%s %g %g %g %g', tolua.type(event), x, y, z, t) end)");
    auto* custom = global<EventListener>("custom");
    auto* acc = global<EventListener>("acc");
    ASSERT_NE(custom, nullptr);
    ASSERT_NE(acc, nullptr);
    EventDispatcher dispatcher;
    dispatcher.setEnabled(true);
    // The priority is not 0, since 0 stands for scene-graph order, which needs a node.
    dispatcher.addEventListenerWithFixedPriority(custom, 1);
    dispatcher.addEventListenerWithFixedPriority(acc, 1);
    dispatcher.dispatchCustomEvent("ping");
    // No listener has this name, so "ping" remains the only custom event in the result.
    dispatcher.dispatchCustomEvent("other");
    EventAcceleration reading(Acceleration(0.5, -1, 2, 7));
    dispatcher.dispatchEvent(&reading);
    EXPECT_EQ(eval("table.concat(seen, ';')"), "st.EventCustom;st.EventAcceleration 0.5 -1 2 7");
    // Detaches both listeners while the dispatcher, a local, still exists.
    dispatcher.removeAllEventListeners();
}

TEST_F(LuaEventListenersTest, ListenersReleaseTheirFunctionsWhenTheyGo) {
    const int ids = liveFunctionIds();
    run("do local k = st.EventListenerKeyboard:create() k:registerScriptHandler(function() end, 38)\n"
        "k:registerScriptHandler(function() end, 38) k:registerScriptHandler(function() end, 39) k:clone()\n"
        "local f = st.EventListenerFocus:create() f:registerScriptHandler(function() end) f:clone()\n"
        "st.EventListenerCustom:create('x', function() end) st.EventListenerAcceleration:create(function() end) end");
    // The keyboard listener keeps 2 ids, as the second function for 38 replaces the first, and its
    // clone adds 2. The focus listener and its clone add 1 each, and the custom and acceleration
    // listeners 1 each: 2 + 2 + 2 + 2 = 8.
    EXPECT_EQ(liveFunctionIds(), ids + 8);
    // Nothing retained these listeners, so clearing the pool destroys them, and their function ids
    // must go with them.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(liveFunctionIds(), ids);
}

}  // namespace
}  // namespace stage::test
