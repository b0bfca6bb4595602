// The input switches of a layer: which listeners they register with the director's
// dispatcher, and that touches, keys and accelerometer readings reach the layer's
// handlers (or, for a script-driven layer, its script).
#include "stage/foundation/Acceleration.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/EventAcceleration.h"
#include "stage/foundation/EventKeyboard.h"
#include "stage/foundation/EventListenerAcceleration.h"
#include "stage/foundation/EventListenerKeyboard.h"
#include "stage/foundation/EventListenerTouchAllAtOnce.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/foundation/Touch.h"
#include "stage/platform/linux/STAccelerometerDispatcher.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Layer.h"
#include "support/DirectorHarness.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace stage {
namespace {

using test::DirectorHarness;
using Log = std::vector<std::string>;
using Mode = Touch::DispatchMode;

// Layers and the script engine write to this one log, so a test can check the order between a
// layer's handler and its script. It outlives a single test, which is why LayerTest::SetUp clears
// it.
Log& inputLog() {
    static Log log;
    return log;
}

const char* codeName(EventTouch::EventCode code) {
    // The code serves as the index, so the names must stay in the order of the enum's values, and
    // a value outside 0 to 3 must not get here.
    static const char* const kNames[] = {"began", "moved", "ended", "cancelled"};
    return kNames[static_cast<int>(code)];
}

// Logs "<name>:<handler>[:<touch ids>]" for each handler call, then runs the layer's own.
class RecordingLayer : public Layer {
public:
    // The name is set before init so that anything logged from then on carries it. The layer is
    // handed back autoreleased: a test that clears the pool has to have added it to a parent
    // first.
    static RecordingLayer* make(const std::string& name) {
        auto* layer = new RecordingLayer();
        layer->name = name;
        layer->init();
        layer->autorelease();
        return layer;
    }

    std::string name;
    // The began answer when set; the layer's own otherwise.
    std::optional<bool> claim;

    bool onTouchBegan(Touch* touch, Event* event) override {
        // Here and in the other handlers the entry is written before the base handler runs. A
        // scripted layer sends its script event from the base handler, so the script's entry
        // follows the layer's in the log.
        put("touchBegan", touch);
        // The base handler runs even when claim overrides its answer; otherwise setting claim
        // would also suppress the script event.
        const bool own = Layer::onTouchBegan(touch, event);
        return claim.value_or(own);
    }
    void onTouchMoved(Touch* touch, Event* event) override {
        put("touchMoved", touch);
        Layer::onTouchMoved(touch, event);
    }
    void onTouchEnded(Touch* touch, Event* event) override {
        put("touchEnded", touch);
        Layer::onTouchEnded(touch, event);
    }
    void onTouchCancelled(Touch* touch, Event* event) override {
        put("touchCancelled", touch);
        Layer::onTouchCancelled(touch, event);
    }
    void onTouchesBegan(const std::vector<Touch*>& touches, Event* event) override {
        put("touchesBegan", touches);
        Layer::onTouchesBegan(touches, event);
    }
    void onTouchesMoved(const std::vector<Touch*>& touches, Event* event) override {
        put("touchesMoved", touches);
        Layer::onTouchesMoved(touches, event);
    }
    void onTouchesEnded(const std::vector<Touch*>& touches, Event* event) override {
        put("touchesEnded", touches);
        Layer::onTouchesEnded(touches, event);
    }
    void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) override {
        put("touchesCancelled", touches);
        Layer::onTouchesCancelled(touches, event);
    }
    void onKeyPressed(EventKeyboard::KeyCode key, Event* event) override {
        // The key is logged as its numeric enum value, which is why the expected logs hold 7 for
        // KEY_BACK and 15 for KEY_MENU.
        inputLog().push_back(name + ":keyPressed:" + std::to_string(static_cast<int>(key)));
        Layer::onKeyPressed(key, event);
    }
    void onKeyReleased(EventKeyboard::KeyCode key, Event* event) override {
        inputLog().push_back(name + ":keyReleased:" + std::to_string(static_cast<int>(key)));
        Layer::onKeyReleased(key, event);
    }
    void onAcceleration(Acceleration* acc, Event* event) override {
        // Only x and y are logged, cut to whole numbers. The script engine logs z, so together the
        // two entries cover all three axes.
        inputLog().push_back(name + ":acceleration:" + std::to_string(static_cast<int>(acc->x)) + "," +
                             std::to_string(static_cast<int>(acc->y)));
        Layer::onAcceleration(acc, event);
    }

private:
    void put(const std::string& what, Touch* touch) {
        inputLog().push_back(name + ":" + what + ":" + std::to_string(touch->getID()));
    }
    // The ids are joined in the order in which the event delivered them, with a comma only between
    // two: touches 1 and 2 give "1,2", a single touch gives "1".
    void put(const std::string& what, const std::vector<Touch*>& touches) {
        std::string ids;
        for (Touch* t : touches) ids += (ids.empty() ? "" : ",") + std::to_string(t->getID());
        inputLog().push_back(name + ":" + what + ":" + ids);
    }
};

// Logs the input events scripts would get; the single-touch began event answers
// `touchResult`.
class InputScriptEngine : public ScriptEngineProtocol {
public:
    explicit InputScriptEngine(int type) : _type(type) {}
    // Any value but 0 claims the touch, so by default a scripted one-by-one layer takes it and
    // goes on to receive its later phases.
    int touchResult = 1;

    int getScriptType() override { return _type; }
    // evt->data is untyped and its real type follows from evt->type, so each case must cast to the
    // struct that belongs to its event. A mismatched pair would compile and read the wrong memory.
    int sendEvent(ScriptEvent* evt) override {
        switch (evt->type) {
            case kTouchEvent: {
                auto* data = static_cast<TouchScriptData*>(evt->data);
                // The ":event" suffix appears when the native event was passed along with the
                // touch, so the expected logs check that as well.
                inputLog().push_back(std::string("script:touch:") +
                                     codeName(static_cast<EventTouch::EventCode>(data->actionType)) + ":" +
                                     nameOf(data->nativeObject) + ":" + std::to_string(data->touch->getID()) +
                                     (data->event ? ":event" : ""));
                return touchResult;
            }
            case kTouchesEvent: {
                auto* data = static_cast<TouchesScriptData*>(evt->data);
                // Logs how many touches arrived, not their ids: two touches on layer L give
                // "script:touches:began:L:2".
                inputLog().push_back(std::string("script:touches:") +
                                     codeName(static_cast<EventTouch::EventCode>(data->actionType)) + ":" +
                                     nameOf(data->nativeObject) + ":" + std::to_string(data->touches.size()));
                return 0;
            }
            case kKeypadEvent: {
                auto* data = static_cast<KeypadScriptData*>(evt->data);
                // For keys, actionType carries the key code and not a phase: releasing KEY_MENU
                // logs "script:keypad:15:L".
                inputLog().push_back("script:keypad:" + std::to_string(data->actionType) + ":" +
                                     nameOf(data->nativeObject));
                return 0;
            }
            case kAccelerometerEvent: {
                // A reading has no struct of its own here; it travels behind the generic value
                // pointer, so a second cast is needed to get at it.
                auto* data = static_cast<BasicScriptData*>(evt->data);
                auto* acc = static_cast<Acceleration*>(data->value);
                inputLog().push_back("script:acceleration:" + nameOf(data->nativeObject) + ":" +
                                     std::to_string(static_cast<int>(acc->z)));
                return 0;
            }
            // Other events are answered with 0 and left out of the log, so they cannot disturb the
            // expected entries.
            default: return 0;
        }
    }

private:
    // The cast from void* is valid only for a RecordingLayer. A scripted test that sent events
    // from a plain Layer would have undefined behaviour here.
    static std::string nameOf(void* object) { return static_cast<RecordingLayer*>(object)->name; }
    int _type;
};

// Gives each test an empty input log, the director's dispatcher and helpers that build one event
// and dispatch it. Listeners run inside the dispatch call, so the log can be checked as soon as a
// helper returns.
class LayerTest : public test::WindowedDirectorTest {
protected:
    void SetUp() override {
        inputLog().clear();
        WindowedDirectorTest::SetUp();
        dispatcher = Director::getInstance()->getEventDispatcher();
    }

    void TearDown() override {
        // The script engine and the accelerometer dispatcher are process-wide. Left in place, they
        // would carry a script type or a device setting over into the next test.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        STAccelerometerDispatcher::destroy();
    }

    // A running scene the layers go into, so that their listeners are live.
    Scene* runScene() {
        Scene* scene = Scene::create();
        DirectorHarness::runAndEnter(scene);
        return scene;
    }

    // The manager holds the engine until TearDown removes it. The returned pointer is for changing
    // touchResult between events and must not be used beyond the test.
    InputScriptEngine* installScriptEngine(int type) {
        auto* engine = new InputScriptEngine(type);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    void touch(EventTouch::EventCode code, const std::vector<Touch*>& touches) {
        // The event lives on the stack and ends with this call, so a handler must not keep the
        // pointer it is given.
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(touches);
        dispatcher->dispatchEvent(&event);
    }
    void key(EventKeyboard::KeyCode code, bool pressed) {
        EventKeyboard event(code, pressed);
        dispatcher->dispatchEvent(&event);
    }
    void accelerate(double x, double y, double z) {
        EventAcceleration event(Acceleration(x, y, z, 0));
        dispatcher->dispatchEvent(&event);
    }

    EventDispatcher* dispatcher = nullptr;
    // Held by the fixture so that the same object, with its id, can serve in several dispatches
    // from began to ended. setTouchInfo has to give it an id before the first one.
    Touch touch1;
    Touch touch2;
};

TEST_F(LayerTest, NewLayerIsWindowSizedAndHasItsInputOff) {
    Layer* layer = Layer::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->getContentSize().equals(Size(480, 320)));
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(layer->isKeyboardEnabled());
    EXPECT_FALSE(layer->isKeypadEnabled());
    EXPECT_FALSE(layer->isAccelerometerEnabled());
    EXPECT_EQ(layer->getTouchMode(), Mode::ALL_AT_ONCE);
    // Swallowing is on from the start even though no listener exists yet; it matters once a
    // one-by-one listener is created.
    EXPECT_TRUE(layer->isSwallowsTouches());
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    layer->setTag(3);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 3>");
    // The entry points of the previous input system answer nothing.
    EXPECT_FALSE(layer->stTouchBegan(&touch1, nullptr));
}

// The two settings made before touch is switched on, and the listener type that must result from
// them.
struct TouchSwitchCase {
    Mode mode;
    bool swallows;
    EventListener::Type type;
};

class LayerTouchSwitchTest : public LayerTest, public ::testing::WithParamInterface<TouchSwitchCase> {};

TEST_P(LayerTouchSwitchTest, RegistersOneListenerOfTheModeAtTheLayersPriority) {
    const TouchSwitchCase& c = GetParam();
    Layer* layer = Layer::create();
    // With touch off, both settings are just remembered. They take effect when
    // setTouchEnabled(true) creates the listener.
    layer->setTouchMode(c.mode);
    layer->setSwallowsTouches(c.swallows);
    EXPECT_EQ(layer->getTouchListener(), nullptr);  // nothing until touch is on

    layer->setTouchEnabled(true);
    EventListener* listener = layer->getTouchListener();
    ASSERT_NE(listener, nullptr);
    layer->setTouchEnabled(true);  // a second time changes nothing
    EXPECT_EQ(layer->getTouchListener(), listener);

    EXPECT_TRUE(layer->isTouchEnabled());
    EXPECT_EQ(listener->getType(), c.type);
    EXPECT_TRUE(listener->isRegistered());
    // The listener is tied to the layer and has no fixed priority of its own, so its turn depends
    // on where the layer stands in the scene.
    EXPECT_EQ(listener->getAssociatedNode(), layer);
    EXPECT_EQ(listener->getFixedPriority(), 0);
    // Only the one-by-one listener has a swallow setting. The type has to be known before the
    // unchecked cast, and in the all-at-once case there is nothing to compare.
    if (c.type == EventListener::Type::TOUCH_ONE_BY_ONE) {
        EXPECT_EQ(static_cast<EventListenerTouchOneByOne*>(listener)->isSwallowTouches(), c.swallows);
    }

    // Switching touch off makes the layer let go of the listener, which could free it. This
    // reference keeps it valid for the isRegistered check.
    listener->retain();
    layer->setTouchEnabled(false);
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    EXPECT_FALSE(layer->isTouchEnabled());
    listener->release();
}

INSTANTIATE_TEST_SUITE_P(Modes, LayerTouchSwitchTest,
                         ::testing::Values(TouchSwitchCase{Mode::ALL_AT_ONCE, true, EventListener::Type::TOUCH_ALL_AT_ONCE},
                                           TouchSwitchCase{Mode::ONE_BY_ONE, true, EventListener::Type::TOUCH_ONE_BY_ONE},
                                           TouchSwitchCase{Mode::ONE_BY_ONE, false,
                                                           EventListener::Type::TOUCH_ONE_BY_ONE}));

TEST_F(LayerTest, ChangingModeOrSwallowingWhileTouchIsOnReplacesTheListener) {
    Layer* layer = Layer::create();
    layer->setTouchEnabled(true);
    EventListener* first = layer->getTouchListener();
    // Lets the test ask the first listener whether it is still registered after the layer has
    // replaced it; balanced by the release at the end.
    first->retain();

    layer->setTouchMode(Mode::ALL_AT_ONCE);  // unchanged: kept
    layer->setSwallowsTouches(true);
    EXPECT_EQ(layer->getTouchListener(), first);

    layer->setTouchMode(Mode::ONE_BY_ONE);
    // The listener is fetched anew after each change, because a pointer obtained earlier no longer
    // stands for the one in use.
    auto* second = static_cast<EventListenerTouchOneByOne*>(layer->getTouchListener());
    EXPECT_FALSE(first->isRegistered());
    EXPECT_EQ(second->getType(), EventListener::Type::TOUCH_ONE_BY_ONE);
    EXPECT_TRUE(second->isSwallowTouches());
    EXPECT_TRUE(second->isRegistered());

    layer->setSwallowsTouches(false);
    auto* third = static_cast<EventListenerTouchOneByOne*>(layer->getTouchListener());
    EXPECT_FALSE(third->isSwallowTouches());
    EXPECT_TRUE(third->isRegistered());
    EXPECT_TRUE(layer->isTouchEnabled());
    first->release();
}

TEST_F(LayerTest, AllTouchesOfEachPhaseReachTheLayer) {
    Scene* scene = runScene();
    auto* layer = RecordingLayer::make("L");
    scene->addChild(layer);
    layer->setTouchEnabled(true);
    touch1.setTouchInfo(1, 10, 10);
    touch2.setTouchInfo(2, 20, 20);

    // In this mode the touches of one event arrive in a single call, hence one entry "1,2" and not
    // two. The later phases carry just the touches named in their event.
    touch(EventTouch::EventCode::BEGAN, {&touch1, &touch2});
    touch(EventTouch::EventCode::MOVED, {&touch1});
    touch(EventTouch::EventCode::ENDED, {&touch1});
    touch(EventTouch::EventCode::CANCELLED, {&touch2});
    EXPECT_EQ(inputLog(), (Log{"L:touchesBegan:1,2", "L:touchesMoved:1", "L:touchesEnded:1", "L:touchesCancelled:2"}));

    inputLog().clear();
    layer->setTouchEnabled(false);
    touch(EventTouch::EventCode::BEGAN, {&touch1});
    EXPECT_TRUE(inputLog().empty());
}

TEST_F(LayerTest, OneByOneLayerGetsTheTouchesItClaims) {
    Scene* scene = runScene();
    auto* layer = RecordingLayer::make("L");
    scene->addChild(layer);
    layer->setTouchMode(Mode::ONE_BY_ONE);
    layer->setTouchEnabled(true);
    touch1.setTouchInfo(1, 10, 10);
    touch2.setTouchInfo(2, 20, 20);

    // The answer is read when the began event arrives, so it can change from touch to touch: touch
    // 1 is claimed, touch 2 refused.
    layer->claim = true;
    touch(EventTouch::EventCode::BEGAN, {&touch1});
    layer->claim = false;
    touch(EventTouch::EventCode::BEGAN, {&touch2});
    // Both events carry both touches, yet a refused touch is not followed any further, so only
    // touch 1 is logged as moved and ended.
    touch(EventTouch::EventCode::MOVED, {&touch1, &touch2});
    touch(EventTouch::EventCode::ENDED, {&touch1, &touch2});
    EXPECT_EQ(inputLog(), (Log{"L:touchBegan:1", "L:touchBegan:2", "L:touchMoved:1", "L:touchEnded:1"}));
}

TEST_F(LayerTest, SwallowingKeepsAClaimedTouchFromTheLayersBelow) {
    Scene* scene = runScene();
    for (bool swallows : {true, false}) {
        SCOPED_TRACE(swallows);
        inputLog().clear();
        // Takes away the layers of the round before along with their listeners, which would
        // otherwise add entries to this round's log.
        scene->removeAllChildren();
        auto* below = RecordingLayer::make("below");
        auto* above = RecordingLayer::make("above");
        scene->addChild(below);
        scene->addChild(above);  // drawn later: sees touches first
        // Neither layer sets claim, so the base handler answers, and without a script it claims
        // the touch. The upper layer therefore claims in both rounds, and the swallow flag alone
        // decides whether the lower one sees the touch.
        for (RecordingLayer* layer : {below, above}) {
            layer->setTouchMode(Mode::ONE_BY_ONE);
            layer->setSwallowsTouches(swallows);
            layer->setTouchEnabled(true);
        }
        touch1.setTouchInfo(1, 10, 10);
        touch(EventTouch::EventCode::BEGAN, {&touch1});
        const Log expected = swallows ? Log{"above:touchBegan:1"} : Log{"above:touchBegan:1", "below:touchBegan:1"};
        EXPECT_EQ(inputLog(), expected);
    }
}

TEST_F(LayerTest, KeysReachTheLayerWhileTheKeyboardIsOn) {
    Scene* scene = runScene();
    auto* layer = RecordingLayer::make("L");
    scene->addChild(layer);

    layer->setKeypadEnabled(true);  // the older name of the same switch
    EXPECT_TRUE(layer->isKeyboardEnabled());
    EventListener* listener = layer->getKeyboardListener();
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->getType(), EventListener::Type::KEYBOARD);
    EXPECT_EQ(listener->getAssociatedNode(), layer);
    layer->setKeyboardEnabled(true);
    // Switching on what is already on must keep the listener; a second one would deliver each key
    // twice.
    EXPECT_EQ(layer->getKeyboardListener(), listener);

    key(EventKeyboard::KeyCode::KEY_BACK, true);
    key(EventKeyboard::KeyCode::KEY_BACK, false);
    EXPECT_EQ(inputLog(), (Log{"L:keyPressed:7", "L:keyReleased:7"}));

    inputLog().clear();
    layer->setKeyboardEnabled(false);
    // Switched off under one name and read under the other, which shows that both share one state.
    EXPECT_FALSE(layer->isKeypadEnabled());
    EXPECT_EQ(layer->getKeyboardListener(), nullptr);
    key(EventKeyboard::KeyCode::KEY_MENU, false);
    EXPECT_TRUE(inputLog().empty());
}

TEST_F(LayerTest, AccelerometerSwitchTurnsTheDeviceAndTheListener) {
    Scene* scene = runScene();
    auto* layer = RecordingLayer::make("L");
    // A process-wide object: what the layer sets on it can be read here, and it keeps its values
    // until TearDown destroys it.
    auto* device = STAccelerometerDispatcher::sharedAccelerometerDispather();

    // Not running yet: the interval is not passed on.
    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(device->isAccelerometerEnabled());
    // A value different from the layer's 0.25, so that an interval passed on too early would show.
    device->setAccelerometerInterval(0.5f);
    layer->setAccelerometerInterval(0.25);
    EXPECT_FLOAT_EQ(device->accelerometerInterval(), 0.5f);

    // The scene is already running, so the layer starts running as it is added, and the same 0.25
    // that was held back above now reaches the device.
    scene->addChild(layer);
    layer->setAccelerometerInterval(0.25);
    EXPECT_FLOAT_EQ(device->accelerometerInterval(), 0.25f);

    EventListener* listener = layer->getAccelerationListener();
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->getType(), EventListener::Type::ACCELERATION);
    EXPECT_EQ(listener->getAssociatedNode(), layer);
    accelerate(1, 2, 3);
    EXPECT_EQ(inputLog(), (Log{"L:acceleration:1,2"}));

    inputLog().clear();
    layer->setAccelerometerEnabled(false);
    // The switch drives two things, the device and the layer's listener, and both have to go off
    // together.
    EXPECT_FALSE(device->isAccelerometerEnabled());
    EXPECT_EQ(layer->getAccelerationListener(), nullptr);
    accelerate(1, 2, 3);
    EXPECT_TRUE(inputLog().empty());

    // Off: the interval stays.
    layer->setAccelerometerInterval(2);
    // Still the 0.25 from before: the 2 was not passed on although the layer is running, so it
    // takes both a running layer and a switch that is on.
    EXPECT_FLOAT_EQ(device->accelerometerInterval(), 0.25f);
}

TEST_F(LayerTest, ListenersPauseWithTheLayer) {
    Scene* scene = runScene();
    auto* layer = RecordingLayer::make("L");
    scene->addChild(layer);
    layer->setKeyboardEnabled(true);
    layer->setTouchEnabled(true);
    touch1.setTouchInfo(1, 0, 0);

    // No switch is touched in this test: pausing the node is enough to silence its listeners.
    layer->pause();
    key(EventKeyboard::KeyCode::KEY_BACK, true);
    touch(EventTouch::EventCode::BEGAN, {&touch1});
    EXPECT_TRUE(inputLog().empty());

    layer->resume();
    // The same two events as before the resume. The log then holds each of them once, so events
    // sent during the pause are dropped and not delivered late.
    key(EventKeyboard::KeyCode::KEY_BACK, true);
    touch(EventTouch::EventCode::BEGAN, {&touch1});
    EXPECT_EQ(inputLog(), (Log{"L:keyPressed:7", "L:touchesBegan:1"}));
}

TEST_F(LayerTest, SwitchingOffAfterTheDispatcherDroppedTheListenersIsSafe) {
    Scene* scene = runScene();
    using Drop = void (*)(EventDispatcher*, Node*);
    // Two ways for the listeners to disappear without the layer's doing: those of this one node,
    // or everything in the dispatcher. The lambdas capture nothing, so they convert to plain
    // function pointers.
    const Drop drops[] = {
        [](EventDispatcher* d, Node* layer) { d->removeEventListenersForTarget(layer); },
        [](EventDispatcher* d, Node*) { d->removeAllEventListeners(); },
    };
    for (Drop drop : drops) {
        inputLog().clear();
        scene->removeAllChildren();
        auto* layer = RecordingLayer::make("L");
        // Besides making the listeners live, this gives the layer an owner that keeps it alive
        // when the pool is cleared below.
        scene->addChild(layer);
        layer->setTouchEnabled(true);
        layer->setKeyboardEnabled(true);
        layer->setAccelerometerEnabled(true);
        // A borrowed pointer. It is read again after the drop, when the pool's and the
        // dispatcher's references are gone, so that read relies on the layer still holding the
        // listener.
        EventListener* touchListener = layer->getTouchListener();
        // A later frame: the listeners' creation references are gone.
        PoolManager::getInstance()->getCurrentPool()->clear();

        drop(dispatcher, layer);
        EXPECT_FALSE(touchListener->isRegistered());
        // The switches still read on; turning them off must not touch freed listeners.
        layer->setTouchEnabled(false);
        // Each switch holds a listener of its own, so all three have to cope with one that the
        // dispatcher has already dropped.
        layer->setKeyboardEnabled(false);
        layer->setAccelerometerEnabled(false);
        EXPECT_EQ(layer->getTouchListener(), nullptr);

        // Switching on again registers fresh listeners.
        layer->setTouchEnabled(true);
        touch1.setTouchInfo(1, 0, 0);
        touch(EventTouch::EventCode::BEGAN, {&touch1});
        // Exactly one entry: the dropped listener must not come back beside the fresh one, or the
        // touch would be logged twice.
        EXPECT_EQ(inputLog(), (Log{"L:touchesBegan:1"}));
    }
}

TEST_F(LayerTest, LuaLayerPassesTouchesToItsScript) {
    InputScriptEngine* engine = installScriptEngine(kScriptTypeLua);
    Scene* scene = runScene();
    auto* layer = RecordingLayer::make("L");
    scene->addChild(layer);
    layer->setTouchEnabled(true);
    touch1.setTouchInfo(1, 0, 0);
    touch2.setTouchInfo(2, 0, 0);

    touch(EventTouch::EventCode::BEGAN, {&touch1, &touch2});
    touch(EventTouch::EventCode::CANCELLED, {&touch2});
    // Each phase leaves two entries, the layer's with the touch ids and then the script's with the
    // layer's name and the number of touches.
    EXPECT_EQ(inputLog(), (Log{"L:touchesBegan:1,2", "script:touches:began:L:2", "L:touchesCancelled:2",
                               "script:touches:cancelled:L:1"}));

    // One by one: a script answer of 0 does not claim the touch, any other does.
    inputLog().clear();
    // Touch is still on, so this swaps the all-at-once listener for a one-by-one one without
    // switching off in between.
    layer->setTouchMode(Mode::ONE_BY_ONE);
    engine->touchResult = 0;
    touch(EventTouch::EventCode::BEGAN, {&touch1});
    touch(EventTouch::EventCode::MOVED, {&touch1});
    // The moved event left no entry: having refused touch 1, neither the layer nor its script
    // hears of it again.
    EXPECT_EQ(inputLog(), (Log{"L:touchBegan:1", "script:touch:began:L:1:event"}));

    inputLog().clear();
    // With 1 the touch is claimed, so moved and ended reach the layer and, through its base
    // handlers, the script as well.
    engine->touchResult = 1;
    touch(EventTouch::EventCode::BEGAN, {&touch2});
    touch(EventTouch::EventCode::MOVED, {&touch2});
    touch(EventTouch::EventCode::ENDED, {&touch2});
    EXPECT_EQ(inputLog(), (Log{"L:touchBegan:2", "script:touch:began:L:2:event", "L:touchMoved:2",
                               "script:touch:moved:L:2:event", "L:touchEnded:2", "script:touch:ended:L:2:event"}));
}

TEST_F(LayerTest, ScriptedLayerSendsKeyReleasesAndReadings) {
    installScriptEngine(kScriptTypeLua);
    Scene* scene = runScene();
    auto* layer = RecordingLayer::make("L");
    scene->addChild(layer);
    layer->setKeyboardEnabled(true);
    layer->setAccelerometerEnabled(true);

    // The press reaches the layer's handler but is not sent to the script; the release is. That is
    // why the log has one keypad entry for two key events.
    key(EventKeyboard::KeyCode::KEY_MENU, true);
    key(EventKeyboard::KeyCode::KEY_MENU, false);
    // Only z differs from zero: the layer logs x and y as "0,0" and the script logs 5, both taken
    // from the same reading.
    accelerate(0, 0, 5);
    EXPECT_EQ(inputLog(), (Log{"L:keyPressed:15", "L:keyReleased:15", "script:keypad:15:L", "L:acceleration:0,0",
                               "script:acceleration:L:5"}));
}

TEST_F(LayerTest, LayerWithoutScriptsClaimsEveryTouchAndSendsNothing) {
    // The engine is installed, but the layer is not script-driven.
    installScriptEngine(kScriptTypeNone);
    // This layer is in no scene and has no listeners. Its handlers are called directly with a null
    // event, which they have to accept.
    Layer* layer = Layer::create();
    touch1.setTouchInfo(1, 0, 0);
    // Claiming is the answer without a script. A one-by-one layer that refused by default would
    // get no moved or ended calls.
    EXPECT_TRUE(layer->onTouchBegan(&touch1, nullptr));
    layer->onTouchMoved(&touch1, nullptr);
    layer->onTouchesBegan({&touch1}, nullptr);
    layer->onKeyReleased(EventKeyboard::KeyCode::KEY_BACK, nullptr);
    Acceleration reading(1, 2, 3, 4);
    layer->onAcceleration(&reading, nullptr);
    // The engine would have answered 1, its default touchResult, so 0 shows that it was not asked.
    // For the touches call below it would return 0 anyway, and there the empty log is the proof.
    EXPECT_EQ(layer->executeScriptTouchHandler(EventTouch::EventCode::BEGAN, &touch1, nullptr), 0);
    EXPECT_EQ(layer->executeScriptTouchesHandler(EventTouch::EventCode::BEGAN, {&touch1}, nullptr), 0);
    EXPECT_TRUE(inputLog().empty());
}

}  // namespace
}  // namespace stage
