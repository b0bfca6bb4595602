// The layer input switches scripts use: which listener each combination of switches and
// options registers (class, priority, swallowing), where the settings are kept, and
// what a layer's script function gets.

#include "ScriptBindingFixture.h"

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/EventKeyboard.h"
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/Touch.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Layer.h"
#include "stage/scripting/lua-bindings/manual/LayerScriptSettings.h"

namespace stage::test {
namespace {

using LuaLayerSwitchesTest = ScriptBindingTest;

// One combination of switches and options, with the listener it should leave registered. "name"
// becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct ListenerCase {
    const char* name;
    const char* script;  // run with the global "layer"
    EventListener::Type type;
    int fixedPriority;   // 0: scene-graph priority for the layer
    bool swallows;       // one-by-one listeners only
};

// Combines the script fixture with a parameter, so each case starts from a fresh SetUp.
class LayerListenerTest : public ScriptBindingTest, public ::testing::WithParamInterface<ListenerCase> {};

// Runs the case's script on a new layer, then reads the listener from the settings kept for that
// layer and checks it natively.
TEST_P(LayerListenerTest, RegistersTheListenerTheSwitchesGive) {
    const ListenerCase& c = GetParam();
    run("layer = st.Layer:create() function onTouch() return true end\n" + std::string(c.script));
    auto* layer = global<Layer>("layer");
    ASSERT_NE(layer, nullptr);
    const LayerScriptSettings::Settings* settings = LayerScriptSettings::find(layer);
    // Settings exist only once a call has stored something for the layer, so a missing entry means
    // that the script's switches did nothing.
    ASSERT_NE(settings, nullptr);
    // The two touch modes have separate slots. The expected type picks the slot that must be
    // filled, and the next check wants the other one empty, so a change of mode cannot leave two
    // listeners behind.
    EventListener* listener = c.type == EventListener::Type::TOUCH_ONE_BY_ONE
                                  ? static_cast<EventListener*>(settings->touchListenerOneByOne.get())
                                  : settings->touchListenerAllAtOnce.get();
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(c.type == EventListener::Type::TOUCH_ONE_BY_ONE ? settings->touchListenerAllAtOnce.get()
                                                              : static_cast<EventListener*>(settings->touchListenerOneByOne.get()),
              nullptr);
    EXPECT_EQ(listener->getType(), c.type);
    EXPECT_TRUE(listener->isRegistered());
    EXPECT_EQ(listener->getFixedPriority(), c.fixedPriority);
    // A listener with scene-graph priority is tied to the layer, while one with a fixed priority
    // has no node. This tells a real 0 from a listener that was never given an order.
    EXPECT_EQ(listener->getAssociatedNode(), c.fixedPriority == 0 ? layer : nullptr);
    if (c.type == EventListener::Type::TOUCH_ONE_BY_ONE) {
        EXPECT_EQ(static_cast<EventListenerTouchOneByOne*>(listener)->isSwallowTouches(), c.swallows);
    }
    // The layer's own switches stay off: scripts do not use them.
    EXPECT_FALSE(layer->isTouchEnabled());
}

// Registering a function without options gives a one-by-one listener that swallows touches, at
// scene-graph priority. With no function registered the mode is all-at-once instead. The cases
// named WhileOn change an option after the touch switch is on, so the listener has to be replaced
// at that moment and not at the next switching.
INSTANTIATE_TEST_SUITE_P(
    Switches, LayerListenerTest,
    ::testing::Values(
        ListenerCase{"FunctionAlone", "layer:registerScriptTouchHandler(onTouch) layer:setTouchEnabled(true)",
                     EventListener::Type::TOUCH_ONE_BY_ONE, 0, true},
        ListenerCase{"MultiTouches", "layer:registerScriptTouchHandler(onTouch, true) layer:setTouchEnabled(true)",
                     EventListener::Type::TOUCH_ALL_AT_ONCE, 0, false},
        ListenerCase{"PriorityWhileOn",
                     "layer:setTouchEnabled(true) layer:registerScriptTouchHandler(onTouch, false, -1)",
                     EventListener::Type::TOUCH_ONE_BY_ONE, -1, true},
        ListenerCase{"NoSwallowing",
                     "layer:registerScriptTouchHandler(onTouch, false, 0, false) layer:setTouchEnabled(true)",
                     EventListener::Type::TOUCH_ONE_BY_ONE, 0, false},
        ListenerCase{"NoFunctionYet", "layer:setTouchEnabled(true)", EventListener::Type::TOUCH_ALL_AT_ONCE, 0, false},
        ListenerCase{"ModeAndSwallowSetWhileOn",
                     "layer:setTouchEnabled(true) layer:setTouchMode(1) layer:setSwallowsTouches(true)",
                     EventListener::Type::TOUCH_ONE_BY_ONE, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A layer has just one user object and scripts may set it. The settings must therefore be stored
// elsewhere: after three switches the layer still returns the script's own node.
TEST_F(LuaLayerSwitchesTest, SettingsStayApartFromTheScriptsUserObject) {
    run("layer = st.Layer:create() mine = st.Node:create() layer:setUserObject(mine)\n"
        "layer:setTouchMode(1) layer:setKeyboardEnabled(true) layer:setTouchEnabled(true)\n"
        "mode, touch, keys = layer:getTouchMode(), layer:isTouchEnabled(), layer:isKeyboardEnabled()");
    auto* layer = global<Layer>("layer");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getUserObject(), globalObject("mine"));
    EXPECT_EQ(eval("mode"), "1");
    EXPECT_EQ(eval("touch"), "true");
    EXPECT_EQ(eval("keys"), "true");
}

// Getters return no value at all while a layer has no settings, so the five counts add up to 0.
// Unregistering must not create settings either. Switching touch off does create them, and from
// then on the getters give false and mode 0.
TEST_F(LuaLayerSwitchesTest, GettersGiveNothingForAFreshLayerAndFalseOnceSwitchedOff) {
    run("layer = st.Layer:create()\n"
        "fresh = select('#', layer:isTouchEnabled()) + select('#', layer:getTouchMode())"
        " + select('#', layer:isSwallowsTouches()) + select('#', layer:isKeyboardEnabled())"
        " + select('#', layer:isAccelerometerEnabled())\n"
        "layer:unregisterScriptTouchHandler() afterUnregister = select('#', layer:isTouchEnabled())\n"
        "layer:setTouchEnabled(false)");
    EXPECT_EQ(eval("fresh"), "0");
    EXPECT_EQ(eval("afterUnregister"), "0");
    EXPECT_EQ(eval("layer:isTouchEnabled()"), "false");
    EXPECT_EQ(eval("layer:getTouchMode()"), "0");
    // A setter called without its argument returns nothing, and raises no error that would fail
    // the test.
    EXPECT_EQ(eval("select('#', layer:setTouchEnabled())"), "0");
}

// Switching on again makes a new listener, so the old one has to leave the dispatcher or each key
// would be handled twice.
TEST_F(LuaLayerSwitchesTest, KeyboardSwitchedOnTwiceLeavesOneListener) {
    run("layer = st.Layer:create() layer:setKeyboardEnabled(true)");
    auto* layer = global<Layer>("layer");
    EventListenerKeyboard* first = LayerScriptSettings::find(layer)->keyboardListener.get();
    ASSERT_NE(first, nullptr);
    // Keeps the first listener alive after the settings let go of it, so that it can still be
    // asked whether it is registered. It also keeps its address from being reused, which the
    // comparison below relies on.
    first->retain();
    run("layer:setKeyboardEnabled(true)");
    EventListenerKeyboard* second = LayerScriptSettings::find(layer)->keyboardListener.get();
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->isRegistered());
    EXPECT_TRUE(second->isRegistered());
    first->release();
    run("layer:setKeyboardEnabled(false)");
    EXPECT_FALSE(second->isRegistered());
}

// Only the 'began' phase returns "claim"; later phases return false. The fixed priority of -1 ties
// the listener to no node, so delivery does not depend on the layer being in a scene.
TEST_F(LuaLayerSwitchesTest, ALayerFunctionReturningTrueClaimsTheTouch) {
    run("layer = st.Layer:create() seen = {}\n"
        "layer:registerScriptTouchHandler(function(phase, x, y) seen[#seen + 1] = phase return phase == 'began' and claim end,"
        " false, -1)\n"
        "layer:setTouchEnabled(true)");
    EventDispatcher* dispatcher = global<Layer>("layer")->getEventDispatcher();
    dispatcher->setEnabled(true);  // no scene runs in this test
    Touch touch;
    touch.setTouchInfo(0, 5, 5);
    // Builds a new event for each phase but sends the same Touch object, so that the end of a
    // touch can be matched with the beginning that was claimed.
    auto send = [&](EventTouch::EventCode code) {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({&touch});
        dispatcher->dispatchEvent(&event);
    };
    run("claim = false");
    send(EventTouch::EventCode::BEGAN);
    send(EventTouch::EventCode::ENDED);
    // The touch was not claimed, so its end is not delivered.
    EXPECT_EQ(eval("table.concat(seen, ',')"), "began");
    run("claim = true seen = {}");
    send(EventTouch::EventCode::BEGAN);
    send(EventTouch::EventCode::ENDED);
    // With "claim" true the same two events both arrive. The table was emptied first, so "began"
    // from the first round is not counted.
    EXPECT_EQ(eval("table.concat(seen, ',')"), "began,ended");
}

// Both counts are compared with values taken at the start, so entries left by anything else do not
// matter.
TEST_F(LuaLayerSwitchesTest, ADestroyedLayerTakesItsSettingsAndFunctions) {
    const size_t before = LayerScriptSettings::count();
    const int ids = liveFunctionIds();
    run("do local layer = st.Layer:create() layer:retain()\n"
        "layer:registerScriptTouchHandler(function() end) layer:registerScriptKeypadHandler(function() end)\n"
        "layer:registerScriptAccelerateHandler(function() end)\n"
        "layer:setTouchEnabled(true) layer:setKeyboardEnabled(true) layer:setAccelerometerEnabled(true)\n"
        "layer:setAccelerometerEnabled(false) held = layer end");
    EXPECT_EQ(LayerScriptSettings::count(), before + 1);
    // Three functions were registered, for touch, keypad and acceleration, and each holds one id.
    // Turning on the switches adds listeners but no ids, and switching the accelerometer off again
    // keeps its function.
    EXPECT_EQ(liveFunctionIds(), ids + 3);
    // Once the pool is cleared, the script's own retain is the last reference, so held:release()
    // destroys the layer at once and takes its settings and functions along.
    PoolManager::getInstance()->getCurrentPool()->clear();
    run("held:release() held = nil");
    EXPECT_EQ(LayerScriptSettings::count(), before);
    EXPECT_EQ(liveFunctionIds(), ids);
}

// Covers too many arguments, too few, a node passed where a layer is expected, and text in place
// of a function. None of these may raise, as run() would then fail the test.
TEST_F(LuaLayerSwitchesTest, WrongArgumentCountsAndObjectsChangeNothing) {
    run("layer = st.Layer:create() node = st.Node:create()\n"
        "layer:setTouchEnabled(true, 1) layer:setKeyboardEnabled() layer:registerScriptTouchHandler()\n"
        "layer:registerScriptTouchHandler(function() end, false, 0, true, 5)\n"
        "st.Layer.setTouchEnabled(node, true) st.Layer.registerScriptTouchHandler(node, function() end)\n"
        "layer:registerScriptKeypadHandler('text')");
    // A refused call must not even create an empty entry, because the getters take a missing entry
    // to mean a fresh layer.
    EXPECT_EQ(LayerScriptSettings::find(global<Layer>("layer")), nullptr);
    EXPECT_EQ(eval("select('#', layer:isTouchEnabled())"), "0");
}

}  // namespace
}  // namespace stage::test
