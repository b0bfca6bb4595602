#include "LuaEngineFixture.h"

#include "stage/scripting/lua-bindings/manual/LuaCallFunc.h"
#include "stage/scene/Node.h"

#include <gtest/gtest.h>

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
    action->autorelease();
    return action;
}

TEST_F(LuaCallFuncTest, WithoutAScriptFunctionThereIsNoClone) {
    EXPECT_EQ(makeScriptCall()->clone(), nullptr);
}

TEST_F(LuaCallFuncTest, AClonesFunctionIdOutlivesTheOriginals) {
    run("count = 0 function onCall(node) count = count + 1 end");
    LuaCallFunc* action = makeScriptCall();
    registerHandler(action, "onCall", HandlerType::CALL_FUNC);
    LuaCallFunc* copy = action->clone();
    ASSERT_NE(copy, nullptr);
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
