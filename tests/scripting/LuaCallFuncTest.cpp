/*
 * Tests how a LuaCallFunc is cloned and executed against a live script engine. Most actions come
 * from makeScriptCall, whose callback sends kCallFuncEvent with the action and its target, so the
 * script function that runs is the one registered for that action in ScriptHandlerMgr. The clone
 * tests compare handler ids and log output, then execute the original and the copy. The last test
 * swaps in a C++ lambda and needs no script function.
 */
#include "LuaEngineFixture.h"

#include "stage/scripting/lua-bindings/manual/LuaCallFunc.h"
#include "stage/foundation/Log.h"
#include "stage/scene/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage::test {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;
using LuaCallFuncTest = LuaEngineTest;

// What a script-created call action does: calls its registered script function through
// the engine's call-function event.
LuaCallFunc* makeScriptCall() {
    auto* action = new LuaCallFunc();
    action->initWithFunction([](void* self, Node* target) {
        BasicScriptData data(self, target);
        ScriptEvent event(kCallFuncEvent, &data);
        ScriptEngineManager::getInstance()->getScriptEngine()->sendEvent(&event);
    });
    // The pool owns the action, so callers don't release it; it lives until the fixture's TearDown
    // clears the pool.
    action->autorelease();
    return action;
}

TEST_F(LuaCallFuncTest, WithoutAScriptFunctionThereIsNoClone) {
    EXPECT_EQ(makeScriptCall()->clone(), nullptr);
}

std::vector<std::string> g_logLines;
void captureLog(const char* line) { g_logLines.push_back(line); }

TEST_F(LuaCallFuncTest, AFunctionIdThatFindsNothingGivesNoCloneAndALogLine) {
    run("function onCall() end");
    LuaCallFunc* action = makeScriptCall();
    registerHandler(action, "onCall", HandlerType::CALL_FUNC);
    // The id stays registered, but its function was released behind the registry's back.
    int id = ScriptHandlerMgr::getInstance()->getObjectHandler(action, HandlerType::CALL_FUNC);
    engine->removeScriptHandler(id);
    g_logLines.clear();
    setLogForwarder(captureLog);
    LuaCallFunc* copy = action->clone();
    // The forwarder is reset before the assertions because a failing ASSERT_EQ returns at once and
    // would leave captureLog installed for later tests.
    setLogForwarder(nullptr);
    EXPECT_EQ(copy, nullptr);
    ASSERT_EQ(g_logLines.size(), 1u);
    EXPECT_NE(g_logLines[0].find("cannot clone"), std::string::npos) << g_logLines[0];
}

TEST_F(LuaCallFuncTest, AClonesFunctionIdOutlivesTheOriginals) {
    run("count = 0 function onCall(node) count = count + 1 end");
    LuaCallFunc* action = makeScriptCall();
    registerHandler(action, "onCall", HandlerType::CALL_FUNC);
    LuaCallFunc* copy = action->clone();
    ASSERT_NE(copy, nullptr);
    // The copy got its handler inside clone(), not through registerHandler, so it is listed by
    // hand for TearDown to clear.
    registered.push_back(copy);
    int first = ScriptHandlerMgr::getInstance()->getObjectHandler(action, HandlerType::CALL_FUNC);
    int second = ScriptHandlerMgr::getInstance()->getObjectHandler(copy, HandlerType::CALL_FUNC);
    EXPECT_NE(second, 0);
    EXPECT_NE(second, first);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(action);

    auto* target = new Node();
    copy->startWithTarget(target);
    copy->execute();
    action->startWithTarget(target);
    action->execute();  // its function is gone: nothing
    // The count is 1 from the copy alone: 0 would mean that the copy lost its function with the
    // original's, 2 that the original still ran.
    EXPECT_EQ(eval("count"), "1");
    target->release();
}

TEST_F(LuaCallFuncTest, ExecutePassesTheActionAndItsTarget) {
    void* seenAction = nullptr;
    Node* seenTarget = nullptr;
    auto* action = new LuaCallFunc();
    action->initWithFunction([&](void* self, Node* target) {
        seenAction = self;
        seenTarget = target;
    });
    auto* target = new Node();
    action->startWithTarget(target);
    action->update(1);
    EXPECT_EQ(seenAction, action);
    EXPECT_EQ(seenTarget, target);
    action->release();
    target->release();
}

}  // namespace
}  // namespace stage::test
