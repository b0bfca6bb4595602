/*
 * Exercises the Lua draw function of a GLNode: scripts register and remove it, the C++ side calls
 * onDraw directly, and the outcome is read back from script globals. The fixture keeps one node
 * alive, reachable both as the Lua global node and as a C++ pointer to the same object.
 * ScriptHandlerMgr gives the id of the registered function, or 0 for none. The tests look the same
 * id up in the script state to see whether a replaced, removed or orphaned function has been let
 * go.
 */
#include "LuaEngineFixture.h"

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/scripting/lua-bindings/manual/GLNode.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

class GLNodeScript : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        // The reference from create belongs to the autorelease pool, so the script takes one of
        // its own, which TearDown gives back.
        run("node = st.GLNode:create() node:retain()");
        lua_getglobal(L(), "node");
        node = static_cast<GLNode*>(tolua_tousertype(L(), -1, nullptr));
        lua_settop(L(), 0);
        ASSERT_NE(node, nullptr);
    }
    void TearDown() override {
        // The release runs as a script, so it has to come before the base class tears down.
        run("node:release() node = nil");
        LuaEngineTest::TearDown();
    }
    int drawHandler() { return ScriptHandlerMgr::getInstance()->getObjectHandler(node, HandlerType::GL_NODE_DRAW); }
    // Whether the function id still names a function.
    bool isReferenced(int id) {
        // Relies on the lookup pushing one value, found or not, which the pop below takes off
        // again.
        toluafix_get_function_by_refid(L(), id);
        const bool found = lua_isfunction(L(), -1);
        lua_pop(L(), 1);
        return found;
    }

    GLNode* node = nullptr;
};

TEST_F(GLNodeScript, TheDrawFunctionGetsTheSixteenMatrixNumbersAndTheFlags) {
    run("node:registerScriptDrawHandler(function(m, f)\n"
        "  local keys = 0 for k in pairs(m) do keys = keys + 1 end\n"
        "  got = table.concat(m, ',') .. ' keys ' .. keys .. ' flags ' .. f\n"
        "end)");
    Mat4 transform;
    // Each element gets a value of its own that a float holds exactly, so a swapped or lost
    // element shows in the joined text. The key count of 16 rules out extra entries.
    for (int i = 0; i < 16; ++i) transform.m[i] = static_cast<float>(i) + 0.5f;
    node->onDraw(transform, 6);
    EXPECT_EQ(eval("got"),
              "0.5,1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9.5,10.5,11.5,12.5,13.5,14.5,15.5 keys 16 flags 6");
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(GLNodeScript, WithoutADrawFunctionNothingIsCalled) {
    EXPECT_EQ(drawHandler(), 0);
    node->onDraw(Mat4(), 0);
    EXPECT_EQ(lua_gettop(L()), 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(GLNodeScript, RegisteringAgainKeepsOnlyTheSecondFunctionAndReleasesTheFirst) {
    run("calls = '' node:registerScriptDrawHandler(function() calls = calls .. 'a' end)");
    // The id is kept in a local because the manager gives only the new one after the next
    // registration.
    const int first = drawHandler();
    ASSERT_NE(first, 0);
    EXPECT_TRUE(isReferenced(first));
    run("node:registerScriptDrawHandler(function() calls = calls .. 'b' end)");
    const int second = drawHandler();
    EXPECT_NE(second, first);
    EXPECT_FALSE(isReferenced(first));
    node->onDraw(Mat4(), 0);
    EXPECT_EQ(eval("calls"), "b");

    run("node:unregisterScriptDrawHandler()");
    EXPECT_EQ(drawHandler(), 0);
    EXPECT_FALSE(isReferenced(second));
    node->onDraw(Mat4(), 0);
    EXPECT_EQ(eval("calls"), "b");
}

TEST_F(GLNodeScript, AFailingDrawFunctionReachesTheTracebackAndDrawingGoesOn) {
    run("node:registerScriptDrawHandler(function() error('draw failed') end)");
    node->onDraw(Mat4(), 0);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("draw failed"), std::string::npos);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(GLNodeScript, ArgumentErrorsNameTheFunction) {
    const struct {
        const char* call;
        const char* text;
    } cases[] = {
        {"st.GLNode:create(1)", "error in function 'create'."},
        {"st.GLNode.create()", "error in function 'create'."},
        {"node:registerScriptDrawHandler(nil)", "error in function 'registerScriptDrawHandler'."},
        {"node:registerScriptDrawHandler(print, 1)", "error in function 'registerScriptDrawHandler'."},
        {"node.unregisterScriptDrawHandler({})", "error in function 'unregisterScriptDrawHandler'."},
        {"node:setShaderProgram({})", "error in function 'setShaderProgram'."},
    };
    for (const auto& c : cases) {
        // pcall turns the argument error into a false and a message in globals, so the run itself
        // succeeds and the loop goes on.
        run(std::string("ok, message = pcall(function() ") + c.call + " end)");
        EXPECT_EQ(eval("tostring(ok)"), "false") << c.call;
        EXPECT_NE(eval("message").find(c.text), std::string::npos) << c.call << ": " << eval("message");
    }
    // None of the refused calls may leave a function registered on the node.
    EXPECT_EQ(drawHandler(), 0);
}

TEST_F(GLNodeScript, DestroyingTheNodeReleasesItsDrawFunction) {
    run("other = st.GLNode:create() other:retain() other:registerScriptDrawHandler(function() end)");
    lua_getglobal(L(), "other");
    auto* other = static_cast<GLNode*>(tolua_tousertype(L(), -1, nullptr));
    lua_settop(L(), 0);
    // The id must be read while the node lives; after the pool is cleared only the number is used,
    // not the pointer.
    const int id = ScriptHandlerMgr::getInstance()->getObjectHandler(other, HandlerType::GL_NODE_DRAW);
    ASSERT_NE(id, 0);
    run("other:release() other = nil");
    PoolManager::getInstance()->getCurrentPool()->clear();  // the creation's reference
    EXPECT_FALSE(isReferenced(id));
}

}  // namespace
}  // namespace stage::test
