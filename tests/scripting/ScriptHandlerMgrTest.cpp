/*
 * Checks how the handler manager ties Lua function ids to pairs of an object and a kind, first
 * from C++ and then through its script class. Tests make real Lua functions, register their ids
 * and ask the manager which id it holds; asking the Lua stack for an id shows whether its function
 * was released. The manager is reached through getInstance(), so tests remove the entries they
 * add.
 */
#include "LuaEngineFixture.h"

#include "stage/scene/Node.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

class ScriptHandlerMgrTest : public LuaEngineTest {
protected:
    ScriptHandlerMgr* mgr() { return ScriptHandlerMgr::getInstance(); }
    // Each call redefines the global scratch, so an earlier function lives on only through the
    // reference behind its id.
    int function(const char* body) {
        run(std::string("function scratch() ") + body + " end");
        return refGlobalFunction("scratch");
    }
    bool alive(int id) {
        bool found = engine->getLuaStack()->pushFunctionByHandler(id);
        // Empties the whole stack, whatever the lookup pushed, so nothing may be kept there across
        // this call.
        lua_settop(L(), 0);
        return found;
    }
    int object = 0;  // any address will do
};

TEST_F(ScriptHandlerMgrTest, AddingAKindAgainReplacesAndReleasesTheOldFunction) {
    int first = function("return 1");
    int second = function("return 2");
    mgr()->addObjectHandler(&object, first, HandlerType::NODE_EVENT);
    mgr()->addObjectHandler(&object, second, HandlerType::NODE_EVENT);
    EXPECT_EQ(mgr()->getObjectHandler(&object, HandlerType::NODE_EVENT), second);
    // Replacing a handler must also give up the old id, or its function would stay referenced with
    // nothing pointing to it.
    EXPECT_FALSE(alive(first));
    EXPECT_TRUE(alive(second));
    mgr()->removeObjectAllHandlers(&object);
    EXPECT_FALSE(alive(second));
    // Removing all handlers drops the entry itself, unlike removing the last single pair, which
    // leaves it empty.
    EXPECT_FALSE(mgr()->hasObjectEntry(&object));
}

TEST_F(ScriptHandlerMgrTest, RemovingTheLastPairKeepsAnEmptyEntry) {
    mgr()->addObjectHandler(&object, function(""), HandlerType::LAYER_TOUCH);
    mgr()->removeObjectHandler(&object, HandlerType::LAYER_TOUCH);
    // An id of 0 means that no handler is registered.
    EXPECT_EQ(mgr()->getObjectHandler(&object, HandlerType::LAYER_TOUCH), 0);
    EXPECT_TRUE(mgr()->hasObjectEntry(&object));
    mgr()->removeObjectHandler(&object, HandlerType::LAYER_TOUCH);  // no such pair: nothing
    mgr()->removeObjectAllHandlers(&object);
}

TEST_F(ScriptHandlerMgrTest, NullAndUnknownObjectsAreIgnored) {
    mgr()->addObjectHandler(nullptr, function(""), HandlerType::NODE_EVENT);
    EXPECT_EQ(mgr()->getObjectHandler(nullptr, HandlerType::NODE_EVENT), 0);
    mgr()->removeObjectHandler(nullptr, HandlerType::NODE_EVENT);
    mgr()->removeObjectAllHandlers(nullptr);
    // This object was never registered, so the lookup must answer 0 just as it does for null.
    EXPECT_EQ(mgr()->getObjectHandler(&object, HandlerType::NODE_EVENT), 0);
    EXPECT_FALSE(mgr()->hasObjectEntry(nullptr));
}

TEST_F(ScriptHandlerMgrTest, CustomKindsCountFromTheFirstCustomValue) {
    EXPECT_EQ(mgr()->addCustomHandler(&object, function("")), HandlerType::CUSTOM_BEGIN);
    EXPECT_EQ(static_cast<int>(mgr()->addCustomHandler(&object, function(""))), 10001);
    mgr()->removeObjectHandler(&object, static_cast<HandlerType>(10000));
    mgr()->removeObjectHandler(&object, static_cast<HandlerType>(10001));
    // With 10000 and 10001 both gone, numbering starts again at 10000: the next kind follows from
    // what the object still holds, not from a running counter.
    EXPECT_EQ(mgr()->addCustomHandler(&object, function("")), HandlerType::CUSTOM_BEGIN);
    mgr()->removeObjectAllHandlers(&object);
}

TEST_F(ScriptHandlerMgrTest, CustomKindsStayApartFromOrdinaryKinds) {
    // An ordinary kind registered after a custom one must not pull the next custom kind
    // down among the ordinary ones.
    mgr()->addObjectHandler(&object, function(""), HandlerType::NODE_EVENT);
    EXPECT_EQ(mgr()->addCustomHandler(&object, function("")), HandlerType::CUSTOM_BEGIN);
    mgr()->addObjectHandler(&object, function(""), HandlerType::LAYER_TOUCH);
    HandlerType next = mgr()->addCustomHandler(&object, function("return 3"));
    // The object now holds NODE_EVENT, 10000 and LAYER_TOUCH; the next custom kind is 10001, one
    // past the custom kind and not one past LAYER_TOUCH, which was added last.
    EXPECT_EQ(static_cast<int>(next), 10001);
    // Different ids show that the new custom handler did not land on the ordinary kind.
    EXPECT_NE(mgr()->getObjectHandler(&object, HandlerType::LAYER_TOUCH), mgr()->getObjectHandler(&object, next));
    mgr()->removeObjectAllHandlers(&object);
}

TEST_F(ScriptHandlerMgrTest, ScriptsRegisterAndUnregisterThroughTheClass) {
    auto* node = new Node();
    // The test keeps the reference from new and gives it up at the end, so the node outlives the
    // script calls.
    engine->getLuaStack()->pushObject(node, "st.Node");
    lua_setglobal(L(), "node");
    run("local mgr = ScriptHandlerMgr:getInstance()\n"
        "echo = mgr:registerScriptHandler(node, function() end, 0)\n");
    // The 0 passed by the script is the value of NODE_EVENT.
    EXPECT_NE(mgr()->getObjectHandler(node, HandlerType::NODE_EVENT), 0);
    EXPECT_EQ(eval("echo"), "0");  // the call hands back its last argument
    run("ScriptHandlerMgr:getInstance():unregisterScriptHandler(node, 0)");
    EXPECT_EQ(mgr()->getObjectHandler(node, HandlerType::NODE_EVENT), 0);
    run("ScriptHandlerMgr:getInstance():registerScriptHandler(node, function() end, 37.9)\n"
        "ScriptHandlerMgr:getInstance():registerScriptHandler(node, function() end, 4)");
    EXPECT_NE(mgr()->getObjectHandler(node, HandlerType::LISTENER_CUSTOM), 0);
    // Two registrations are in place here, and one call must clear them together with the entry.
    run("ScriptHandlerMgr:getInstance():removeObjectAllHandlers(node)");
    EXPECT_FALSE(mgr()->hasObjectEntry(node));
    node->release();
}

TEST_F(ScriptHandlerMgrTest, BadArgumentsRaiseTheirErrors) {
    auto* node = new Node();
    engine->getLuaStack()->pushObject(node, "st.Node");
    lua_setglobal(L(), "node");
    struct Case {
        const char* call;
        const char* error;
    };
    // In order: a call with a dot that passes 1 instead of the class, a number for the function, a
    // plain table for the object, a missing kind, and one argument too many.
    const Case cases[] = {
        {"ScriptHandlerMgr.getInstance(1)", "error in function 'getInstance'."},
        {"ScriptHandlerMgr:getInstance():registerScriptHandler(node, 5, 0)",
         "error in function 'registerScriptHandler'."},
        {"ScriptHandlerMgr:getInstance():registerScriptHandler({}, function() end, 0)",
         "error in function 'registerScriptHandler'."},
        {"ScriptHandlerMgr:getInstance():unregisterScriptHandler(node)",
         "error in function 'unregisterScriptHandler'."},
        {"ScriptHandlerMgr:getInstance():removeObjectAllHandlers(node, 1)",
         "error in function 'removeObjectAllHandlers'."},
    };
    for (const Case& c : cases) {
        // ok and message are globals because the eval calls below run as separate chunks and could
        // not see locals.
        run(std::string("ok, message = pcall(function() ") + c.call + " end)");
        EXPECT_EQ(eval("tostring(ok)"), "false") << c.call;
        EXPECT_NE(eval("message").find(c.error), std::string::npos) << eval("message");
    }
    // The refused calls must not leave even an empty entry behind for the node.
    EXPECT_FALSE(mgr()->hasObjectEntry(node));
    node->release();
}

}  // namespace
}  // namespace stage::test
