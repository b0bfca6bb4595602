/*
 * Sends hand-built event records through the Lua engine and checks what the script function
 * receives and what the sender gets back. Most tests follow one path: a global Lua function is
 * registered for an object and a handler kind, a local data record is wrapped in a ScriptEvent for
 * sendEvent or handed with its kind to handleEvent, and the recorded calls are read back as text
 * through eval. The Lua globals "calls" and "answer" are the state shared between a test and the
 * recorder, which must be installed before a test registers "record". The last tests use the plain
 * fixture for config parsing, script runners and object destruction.
 */
#include "LuaEngineFixture.h"

#include "stage/foundation/Acceleration.h"
#include "stage/foundation/EventCustom.h"
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/Touch.h"
#include "stage/foundation/__Array.h"
#include "stage/foundation/__NotificationCenter.h"
#include "stage/scene/Node.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// A node of a class that no module registers: it reaches scripts under the type name
// the engine passes (the stand-in classes' names), not as "st.Node".
class UnregisteredNode : public Node {};

// A plain engine object for the records that take any object.
class Probe : public Ref {
public:
    // Probes are made as locals, so no release ends them. A test that registers a handler on one
    // removes it by hand before the probe goes out of scope, because handlers are looked up by the
    // object's pointer.
    Probe() = default;
};

// Records every call of a handler as a line of its argument types and values.
const char* const kRecorder =
    "calls = {}\n"
    "local function show(v)\n"
    "  if type(v) == 'table' then\n"
    "    local parts = {}\n"
    "    for i = 1, #v do parts[#parts + 1] = show(v[i]) end\n"
    "    return '{' .. table.concat(parts, ',') .. '}'\n"
    "  elseif type(v) == 'userdata' then return tolua.type(v)\n"
    "  elseif type(v) == 'number' then return string.format('%g', v)\n"
    "  else return tostring(v) end\n"
    "end\n"
    "function record(...)\n"
    "  local parts = {}\n"
    "  for i = 1, select('#', ...) do parts[#parts + 1] = show((select(i, ...))) end\n"
    "  calls[#calls + 1] = table.concat(parts, ' ')\n"
    "  return answer\n"
    "end\n"
    "function callsText() return table.concat(calls, '|') end\n";

// Adds the recorder to the engine fixture. Arguments of one call are joined by a space and calls
// by '|', so "st.Node|" means two calls: one with a node and one with no arguments.
class LuaEngineEvents : public LuaEngineTest {
protected:
    // The base SetUp has to come first: run() needs the installed engine.
    void SetUp() override {
        LuaEngineTest::SetUp();
        run(kRecorder);
    }
    // One call without arguments and no call at all both read as "", so such a call shows only
    // beside another entry, through the extra '|'.
    std::string calls() { return eval("callsText()"); }
    // Replacing the table is enough, since record() looks up the global "calls" anew on each call.
    void clearCalls() { run("calls = {}"); }
};

// Six action codes give five names, so one code in the range reaches no function. Had it called
// record without arguments, the text would hold one more '|'.
TEST_F(LuaEngineEvents, NodeEventsNameTheirAction) {
    auto* node = new Node();
    registerHandler(node, "record", HandlerType::NODE_EVENT);
    for (int action = 0; action <= 5; ++action) {
        BasicScriptData data(node, &action);
        ScriptEvent event(kNodeEvent, &data);
        engine->sendEvent(&event);
    }
    EXPECT_EQ(calls(), "enter|exit|enterTransitionFinish|exitTransitionStart|cleanup");
    // All six sends must leave the Lua stack balanced, with the handlers' results popped as well.
    EXPECT_EQ(lua_gettop(L()), 0);
    node->release();
}

// Calls the node's own lifecycle methods instead of building records, so it also covers the node's
// part: turning each method into an event for the engine. Names appear in call order, with
// exitTransitionStart ahead of exit, which differs from the order of the action codes.
TEST_F(LuaEngineEvents, ScriptHandlersOfANodeReceiveEnterAndExit) {
    // The node takes the installed engine's script type when it is made.
    auto* node = new Node();
    // "events" starts out as nil, hence the fallback to '' on the first call.
    run("function onNodeEvent(name) events = (events or '') .. name .. ';' end");
    registerHandler(node, "onNodeEvent", HandlerType::NODE_EVENT);
    node->onEnter();
    node->onEnterTransitionDidFinish();
    node->onExitTransitionDidStart();
    node->onExit();
    node->cleanup();
    EXPECT_EQ(eval("events"), "enter;enterTransitionFinish;exitTransitionStart;exit;cleanup;");
    node->release();
}

// The tag is read from the item (12) and the item arrives as "st.MenuItem", the name the engine
// passes for this event, because its C++ class has no registered type of its own.
TEST_F(LuaEngineEvents, MenuTapPassesTagItemAndText) {
    auto* item = new UnregisteredNode();
    item->setTag(12);
    registerHandler(item, "record", HandlerType::MENU_ITEM_TAP);
    char text[] = "clicked";
    BasicScriptData data(item, text);
    ScriptEvent event(kMenuClickedEvent, &data);
    engine->sendEvent(&event);
    EXPECT_EQ(calls(), "12 st.MenuItem clicked");
    item->release();
}

// The handler belongs to the action, while the argument is the record's value. With a null target
// the function still runs, only without an argument, which leaves nothing after the '|'.
TEST_F(LuaEngineEvents, CallFuncPassesItsTargetWhenItHasOne) {
    Probe action;
    auto* target = new Node();
    registerHandler(&action, "record", HandlerType::CALL_FUNC);
    BasicScriptData withTarget(&action, target);
    ScriptEvent first(kCallFuncEvent, &withTarget);
    engine->sendEvent(&first);
    BasicScriptData withoutTarget(&action, nullptr);
    ScriptEvent second(kCallFuncEvent, &withoutTarget);
    engine->sendEvent(&second);
    EXPECT_EQ(calls(), "st.Node|");
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(&action);
    target->release();
}

// These records carry a function id themselves, so nothing is registered for an object and the
// engine makes no lookup by kind. Each record gets its own id from refGlobalFunction, even though
// all of them lead to the same function.
TEST_F(LuaEngineEvents, ScheduleAndCommonEventsCallTheirFunctionDirectly) {
    SchedulerScriptData schedule(refGlobalFunction("record"), 0.5f);
    ScriptEvent scheduleEvent(kScheduleEvent, &schedule);
    engine->sendEvent(&scheduleEvent);

    Probe source;
    CommonScriptData common(refGlobalFunction("record"), "pressed", &source, "");
    ScriptEvent commonEvent(kCommonEvent, &common);
    engine->sendEvent(&commonEvent);
    Probe other;
    // Naming a type makes this probe reach the script as "st.Node", although its class is a plain
    // Ref. The record after it has no source, and its function gets the event name alone.
    CommonScriptData named(refGlobalFunction("record"), "pressed", &other, "st.Node");
    ScriptEvent namedEvent(kCommonEvent, &named);
    engine->sendEvent(&namedEvent);
    CommonScriptData bare(refGlobalFunction("record"), "alone");
    ScriptEvent bareEvent(kCommonEvent, &bare);
    engine->sendEvent(&bareEvent);
    EXPECT_EQ(calls(), "0.5|pressed st.Ref|pressed st.Node|alone");
}

// Looks observers up by name in the order they were added. The list holds "stop", then two for
// "go", so the test can tell a search that stops at the first match from one that calls every
// match.
TEST_F(LuaEngineEvents, NotificationsReachTheFirstObserversFunction) {
    run("answer = 7 function other() calls[#calls + 1] = 'other' end");
    auto* center = new __NotificationCenter();
    EXPECT_EQ(engine->executeNotificationEvent(center, "go"), 0);  // no observers yet
    center->observers = __Array::create();
    center->observers->retain();
    for (auto [name, function] : {std::pair{"stop", "other"}, {"go", "record"}, {"go", "other"}}) {
        auto* observer = new NotificationObserver(name, refGlobalFunction(function));
        center->observers->addObject(observer);
        // From here on the array's reference is the one that keeps the observer alive, so the
        // center must hold the array for as long as it is asked to notify.
        observer->release();
    }
    // 7 is the "answer" returned by record, the first function for "go". A call of the second one
    // would have added 'other' to the recorded text.
    EXPECT_EQ(engine->executeNotificationEvent(center, "go"), 7);
    // An unknown name, a null name and a null center each give 0 and call nothing, which the
    // single "go" entry below confirms.
    EXPECT_EQ(engine->executeNotificationEvent(center, "none"), 0);
    EXPECT_EQ(engine->executeNotificationEvent(center, nullptr), 0);
    EXPECT_EQ(engine->executeNotificationEvent(nullptr, "go"), 0);
    EXPECT_EQ(calls(), "go");
    EXPECT_EQ(lua_gettop(L()), 0);
    center->release();
}

// A single touch passes the phase, x and y. Several touches pass the phase and one flat table of
// x, y and id triples: the touch with id 3 at 10,20 becomes 10,20,3, followed by 30,40,4 for the
// second.
TEST_F(LuaEngineEvents, LayerTouchEventsPassPhaseAndPoints) {
    auto* layer = new Node();
    registerHandler(layer, "record", HandlerType::LAYER_TOUCH);
    Touch first;
    first.setTouchInfo(3, 10, 20);
    Touch second;
    second.setTouchInfo(4, 30, 40);
    EventTouch touchEvent;

    TouchScriptData one(2, layer, &first, &touchEvent);
    ScriptEvent oneEvent(kTouchEvent, &one);
    engine->sendEvent(&oneEvent);
    // 9 is not a phase the engine has a name for, so the function must not run at all.
    TouchScriptData badPhase(9, layer, &first, &touchEvent);
    ScriptEvent badEvent(kTouchEvent, &badPhase);
    EXPECT_EQ(engine->sendEvent(&badEvent), 0);

    std::vector<Touch*> touches{&first, &second};
    TouchesScriptData many(1, layer, touches, &touchEvent);
    ScriptEvent manyEvent(kTouchesEvent, &many);
    engine->sendEvent(&manyEvent);
    std::vector<Touch*> none;
    TouchesScriptData empty(1, layer, none, &touchEvent);
    ScriptEvent emptyEvent(kTouchesEvent, &empty);
    EXPECT_EQ(engine->sendEvent(&emptyEvent), 0);

    // The zero results above would not be enough by themselves, since record returns nil here and
    // nil also answers 0. Having just two entries is what shows that the bad phase and the empty
    // touch list called nothing.
    EXPECT_EQ(calls(), "ended 10 20|moved {10,20,3,30,40,4}");
    layer->release();
}

// Four codes give two calls. Codes without a name are dropped before the function is called, so
// scripts never see them as a number or an empty argument.
TEST_F(LuaEngineEvents, KeypadEventsKnowBackAndMenuOnly) {
    auto* layer = new Node();
    registerHandler(layer, "record", HandlerType::LAYER_KEYPAD);
    for (int code : {7, 15, 8, 0}) {
        KeypadScriptData data(code, layer);
        ScriptEvent event(kKeypadEvent, &data);
        engine->sendEvent(&event);
    }
    EXPECT_EQ(calls(), "backClicked|menuClicked");
    layer->release();
}

// The record's value points straight at the Acceleration, and its numbers arrive in constructor
// order without an event argument, unlike LISTENER_ACCELERATION further down. The recorder formats
// with %g, so 1.0 reads as 1.
TEST_F(LuaEngineEvents, AccelerometerEventPassesFourNumbers) {
    auto* layer = new Node();
    registerHandler(layer, "record", HandlerType::LAYER_ACCELEROMETER);
    Acceleration acc(0.25, -0.5, 1, 2.5);
    BasicScriptData data(layer, &acc);
    ScriptEvent event(kAccelerometerEvent, &data);
    engine->sendEvent(&event);
    EXPECT_EQ(calls(), "0.25 -0.5 1 2.5");
    layer->release();
}

// One control event may stand for several kinds at once. The functions are registered out of order
// and return different numbers, so both the order of the calls and the choice of result can be
// seen.
TEST_F(LuaEngineEvents, ControlEventsCallEveryMatchingKindInRisingOrder) {
    Probe control;
    run("function seven(c, m) record('seven', c, m) return 4 end\n"
        "function twelve(c, m) record('twelve', c, m) return 9 end\n"
        "function eight(c, m) record('eight', c, m) return 1 end\n");
    registerHandler(&control, "twelve", HandlerType::CONTROL_EVENT_5);
    registerHandler(&control, "seven", HandlerType::CONTROL_EVENT_0);
    registerHandler(&control, "eight", HandlerType::CONTROL_EVENT_1);
    // 0x21 is 33, that is 32 + 1: bits 5 and 0 are set, which selects CONTROL_EVENT_5 and
    // CONTROL_EVENT_0. Bit 1 is clear, so "eight" is not called.
    unsigned mask = 0x21;
    BasicScriptData data(&control, &mask);
    ScriptEvent event(kControlEvent, &data);
    // The answer is that of the last function called, 9 from "twelve", not the first one's 4 or a
    // sum. Each function gets the whole mask, 33, rather than its own bit.
    EXPECT_EQ(engine->sendEvent(&event), 9);
    EXPECT_EQ(calls(), "seven st.Ref 33|twelve st.Ref 33");
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(&control);
}

// The touch event is null here: a layer's function receives the phase and the point, so this path
// works without it.
TEST_F(LuaEngineEvents, ResultsAnswerTheSender) {
    auto* layer = new Node();
    registerHandler(layer, "record", HandlerType::LAYER_TOUCH);
    Touch touch;
    touch.setTouchInfo(1, 0, 0);
    TouchScriptData data(0, layer, &touch, nullptr);
    ScriptEvent event(kTouchEvent, &data);
    // "answer" is the source text of a Lua expression, assigned to the global that record returns.
    struct Case {
        const char* answer;
        int result;
    };
    // Booleans become 1 or 0, nil becomes 0, and a number loses its fraction, so 2.7 answers 2.
    for (const Case& c : {Case{"true", 1}, Case{"false", 0}, Case{"nil", 0}, Case{"2.7", 2}}) {
        run(std::string("answer = ") + c.answer);
        EXPECT_EQ(engine->sendEvent(&event), c.result) << c.answer;
    }
    layer->release();
}

// Takes away one part at a time: the event, its data, the object's handler, a kind the engine
// knows. Each gap answers 0, with no error and nothing left on the stack.
TEST_F(LuaEngineEvents, MissingRecordsObjectsAndHandlersCallNothing) {
    EXPECT_EQ(engine->sendEvent(nullptr), 0);
    ScriptEvent noData(kNodeEvent, nullptr);
    EXPECT_EQ(engine->sendEvent(&noData), 0);
    Probe unregistered;
    int action = 0;
    BasicScriptData data(&unregistered, &action);
    ScriptEvent event(kNodeEvent, &data);
    EXPECT_EQ(engine->sendEvent(&event), 0);
    ScriptEvent unknown(kComponentEvent, &data);  // a kind this engine does not handle
    EXPECT_EQ(engine->sendEvent(&unknown), 0);
    // handleEvent is given the kind directly, so this reaches the engine without the mapping from
    // event type to kind that sendEvent does.
    EXPECT_EQ(engine->handleEvent(HandlerType::RESERVED_34, &data), 0);
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(lua_gettop(L()), 0);
}

// An error raised in a handler stops at the engine: the sender sees 0, the same as for a nil
// result, and the message goes to the traceback function.
TEST_F(LuaEngineEvents, AFailingHandlerGivesZeroAndLeavesTheStackEmpty) {
    auto* node = new Node();
    run("function broken(name) error('handler failed on ' .. name) end");
    registerHandler(node, "broken", HandlerType::NODE_EVENT);
    int action = kNodeOnEnter;
    BasicScriptData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    EXPECT_EQ(engine->sendEvent(&event), 0);
    EXPECT_EQ(lua_gettop(L()), 0);
    auto list = errors();
    // This has to be an assertion, since the next line reads the first element.
    ASSERT_EQ(list.size(), 1u);
    // Searches for the text instead of comparing it whole, because Lua's error() puts the source
    // position in front of a string message.
    EXPECT_NE(list[0].find("handler failed on enter"), std::string::npos);
    node->release();
}

// Calls handleEvent with each listener kind and the record that goes with it. Every event argument
// here is a touch event, as its type name is all that is checked. Note the argument order:
// acceleration puts the event first, while keys and touches put it last.
TEST_F(LuaEngineEvents, ListenerEventsPassTheirRecords) {
    Probe listener;
    Touch touch;
    touch.setTouchInfo(5, 1, 2);
    Touch other;
    other.setTouchInfo(6, 3, 4);
    EventTouch touchEvent;
    EventCustom custom("game_ready");
    Acceleration acc(1, 2, 3, 4);

    AccelerationEventData accData{&acc, &touchEvent};
    KeyboardEventData keyData{35, &touchEvent};
    TouchEventData touchData{&touch, &touchEvent};
    TouchesEventData touchesData{{&touch, &other}, &touchEvent};
    MouseEventData mouseData{&touchEvent};
    // "value" must point at the very record type its kind is read as. It travels as void*, so the
    // compiler cannot catch a wrong pairing in the table.
    struct Case {
        HandlerType type;
        void* value;
        const char* expected;
    };
    const Case cases[] = {
        {HandlerType::LISTENER_ACCELERATION, &accData, "st.EventTouch 1 2 3 4"},
        {HandlerType::LISTENER_CUSTOM, &custom, "st.EventCustom"},
        {HandlerType::LISTENER_KEY_PRESSED, &keyData, "35 st.EventTouch"},
        {HandlerType::LISTENER_KEY_RELEASED, &keyData, "35 st.EventTouch"},
        {HandlerType::LISTENER_TOUCH_BEGAN, &touchData, "st.Touch st.EventTouch"},
        {HandlerType::LISTENER_TOUCH_CANCELLED, &touchData, "st.Touch st.EventTouch"},
        {HandlerType::LISTENER_TOUCHES_MOVED, &touchesData, "{st.Touch,st.Touch} st.EventTouch"},
        {HandlerType::LISTENER_MOUSE_SCROLL, &mouseData, "st.EventTouch"},
    };
    for (const Case& c : cases) {
        clearCalls();
        // Handlers of earlier cases stay registered on the same listener; a single recorded call
        // shows that handleEvent runs the function of the requested kind alone.
        registerHandler(&listener, "record", c.type);
        BasicScriptData data(&listener, c.value);
        engine->handleEvent(c.type, &data);
        EXPECT_EQ(calls(), c.expected) << static_cast<int>(c.type);
        EXPECT_EQ(lua_gettop(L()), 0);
    }
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(&listener);
}

// The script answers 1, yet the sender must get 0. All armature events share one handler kind, and
// the wrapper's own type decides how its data is read and which arguments are passed.
TEST_F(LuaEngineEvents, ArmatureEventsAlwaysAnswerZero) {
    Probe armatureOwner;
    auto* armature = new UnregisteredNode();
    auto* bone = new UnregisteredNode();
    run("answer = 1");
    registerHandler(&armatureOwner, "record", HandlerType::ARMATURE_EVENT);
    ArmatureMovementEventData movement{armature, 2, "walk"};
    ArmatureFrameEventData frame{bone, "step", 3, 4};
    float progress = 0.75f;
    // The first three pass armature, movement type and name; bone, name and two frame numbers; and
    // the progress value. Type 7 is unknown and adds no call, although its data pointer is valid.
    ArmatureEventData wrappers[] = {{ArmatureEventData::MOVEMENT_EVENT, &movement},
                                    {ArmatureEventData::FRAME_EVENT, &frame},
                                    {ArmatureEventData::LOADING_PROGRESS, &progress},
                                    {7, &progress}};
    for (ArmatureEventData& wrapper : wrappers) {
        BasicScriptData data(&armatureOwner, &wrapper);
        EXPECT_EQ(engine->handleEvent(HandlerType::ARMATURE_EVENT, &data), 0);
    }
    EXPECT_EQ(calls(), "sted.Armature 2 walk|sted.Bone step 3 4|0.75");
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(&armatureOwner);
    armature->release();
    bone->release();
}

// Data source functions return values to native code through a reader callback, so the caller
// states how many results it wants. handleEvent answers 1 when the function ran and its results
// were handed over.
TEST_F(LuaEngineEvents, TableViewDataSourceAsksForItsResults) {
    auto* view = new UnregisteredNode();
    run("function sizeFor(view, index) record(view, index) return 40, 80 end\n"
        "function cellAt(view, index) record(view, index) return 5 end\n"
        "function count(view) record(view) return 12 end\n");
    registerHandler(view, "sizeFor", HandlerType::TABLE_CELL_SIZE_FOR_INDEX);
    registerHandler(view, "cellAt", HandlerType::TABLE_CELL_AT_INDEX);
    registerHandler(view, "count", HandlerType::TABLE_NUMBER_OF_CELLS);
    // The record holds the index's address, so the variable must outlive the calls.
    // TABLE_NUMBER_OF_CELLS ignores it and passes the view alone.
    ssize_t index = 3;
    TableViewEventData record{&index};
    BasicScriptData data(view, &record);
    struct Case {
        HandlerType type;
        int asked;
        const char* results;
    };
    for (const Case& c : {Case{HandlerType::TABLE_CELL_SIZE_FOR_INDEX, 2, "40 80"},
                          Case{HandlerType::TABLE_CELL_AT_INDEX, 1, "5"},
                          Case{HandlerType::TABLE_NUMBER_OF_CELLS, 1, "12"}}) {
        std::string seen;
        int asked = 0;
        // The results lie on top of the stack when the reader runs, and the reader has to pop
        // them. Counting from -numResults up to -1 reads them in the order the script returned
        // them, so sizeFor gives "40 80".
        auto reader = [&](lua_State* state, int numResults) {
            asked = numResults;
            for (int i = -numResults; i < 0; ++i) seen += std::string(seen.empty() ? "" : " ") + lua_tostring(state, i);
            lua_pop(state, numResults);
        };
        EXPECT_EQ(engine->handleEvent(c.type, &data, c.type == HandlerType::TABLE_CELL_SIZE_FOR_INDEX ? 2 : 1, reader),
                  1);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(seen, c.results);
    }
    EXPECT_EQ(calls(), "st.TableView 3|st.TableView 3|st.TableView");
    // Asking for no results without a reader answers 0, and so does a touch kind that has no
    // function here.
    EXPECT_EQ(engine->handleEvent(HandlerType::TABLE_CELL_AT_INDEX, &data, 0, nullptr), 0);
    EXPECT_EQ(engine->handleEvent(HandlerType::TABLE_CELL_TOUCHED, &data, 1, nullptr), 0);
    view->release();
}

// Each kind picks what it needs from its record: scrolling passes only the view even though the
// record holds a cell, touching adds the cell, progress passes the percentage without the view,
// and success passes nothing, hence the final '|'.
TEST_F(LuaEngineEvents, TableViewDelegateAndAssetEvents) {
    auto* view = new UnregisteredNode();
    auto* cell = new UnregisteredNode();
    registerHandler(view, "record", HandlerType::SCROLL_VIEW_SCROLL);
    registerHandler(view, "record", HandlerType::TABLE_CELL_TOUCHED);
    registerHandler(view, "record", HandlerType::ASSETS_MANAGER_PROGRESS);
    registerHandler(view, "record", HandlerType::ASSETS_MANAGER_SUCCESS);
    // The record holds the address of a Ref pointer. The cell is converted to Ref* first because
    // the address of "cell" itself would have a different pointer type, hidden by void*.
    Ref* cellRef = cell;
    BasicScriptData cellData(view, &cellRef);
    engine->handleEvent(HandlerType::SCROLL_VIEW_SCROLL, &cellData);
    engine->handleEvent(HandlerType::TABLE_CELL_TOUCHED, &cellData);
    int percent = 42;
    BasicScriptData progress(view, &percent);
    engine->handleEvent(HandlerType::ASSETS_MANAGER_PROGRESS, &progress);
    engine->handleEvent(HandlerType::ASSETS_MANAGER_SUCCESS, &progress);
    EXPECT_EQ(calls(), "st.TableView|st.TableView st.TableViewCell|42|");
    view->release();
    cell->release();
}

TEST_F(LuaEngineTest, ParseConfigCallsTheScriptsParser) {
    // No parser function is defined yet. The value already on the stack must survive the failed
    // lookup, so the top is expected to be 1, not 0.
    lua_pushstring(L(), "kept");
    EXPECT_FALSE(engine->parseConfig(ScriptEngineProtocol::ConfigType::EDITOR_TRIGGERS, "{}"));
    EXPECT_EQ(lua_gettop(L()), 1);
    lua_settop(L(), 0);
    run("function __onParseConfig(kind, text) seen = kind .. ':' .. text return kind == 1 end");
    EXPECT_TRUE(engine->parseConfig(ScriptEngineProtocol::ConfigType::EDITOR_TRIGGERS, "{\"a\":1}"));
    EXPECT_EQ(eval("seen"), "1:{\"a\":1}");
    // The parser compares the kind with 1, which is what EDITOR_TRIGGERS arrives as. NONE arrives
    // as another number, so this false is the script's own answer.
    EXPECT_FALSE(engine->parseConfig(ScriptEngineProtocol::ConfigType::NONE, "x"));
}

// Results come back as integers and the stack ends empty after each kind of runner. The missing
// module answers 0 and adds the one collected error.
TEST_F(LuaEngineTest, ScriptRunnersEmptyTheStack) {
    EXPECT_EQ(engine->getScriptType(), kScriptTypeLua);
    EXPECT_EQ(engine->executeString("return 5"), 5);
    run("function seven() return 7 end");
    EXPECT_EQ(engine->executeGlobalFunction("seven"), 7);
    EXPECT_EQ(engine->executeScriptFile("no_such_module_anywhere"), 0);
    EXPECT_EQ(lua_gettop(L()), 0);
    EXPECT_EQ(errors().size(), 1u);
    int id = refGlobalFunction("seven");
    // Makes a second id for the same function. The two ids live separately: after the first is
    // removed, the copy still answers 7 and the removed one answers 0.
    int copy = engine->reallocateScriptHandler(id);
    EXPECT_NE(copy, id);
    engine->removeScriptHandler(id);
    EXPECT_EQ(engine->getLuaStack()->executeFunctionByHandler(copy, 0), 7);
    EXPECT_EQ(engine->getLuaStack()->executeFunctionByHandler(id, 0), 0);
    EXPECT_EQ(lua_gettop(L()), 0);
}

// A script may keep a userdata longer than its native object lives. Destroying the node must drop
// its handler entry, mark the held userdata as null and free the function id.
TEST_F(LuaEngineTest, DestroyedObjectsLoseTheirHandlersAndUserdata) {
    auto* node = new Node();
    engine->getLuaStack()->pushObject(node, "st.Node");
    lua_setglobal(L(), "held");
    run("function onEvent() end");
    registerHandler(node, "onEvent", HandlerType::NODE_EVENT);
    // Saved now, because the id can no longer be looked up through the node once it is gone.
    int id = ScriptHandlerMgr::getInstance()->getObjectHandler(node, HandlerType::NODE_EVENT);
    ASSERT_NE(id, 0);
    // This drops the last reference; pushing the node to Lua did not keep it alive. Afterwards the
    // pointer serves only as a lookup key and must not be dereferenced.
    node->release();
    EXPECT_FALSE(ScriptHandlerMgr::getInstance()->hasObjectEntry(node));
    EXPECT_EQ(eval("tostring(tolua.isnull(held))"), "true");
    EXPECT_FALSE(engine->getLuaStack()->pushFunctionByHandler(id));
}

}  // namespace
}  // namespace stage::test
