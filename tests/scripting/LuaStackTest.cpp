#include "ScriptingFixture.h"

#include "stage/foundation/__Bool.h"
#include "stage/foundation/__Double.h"
#include "stage/foundation/__String.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/scene/Director.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

using LuaStackTest = ScriptingTest;

// A script host links the text area, so the director can make its statistics labels
// before any stack starts, whatever turns the display on (configuration, console, scripts).
TEST(LuaStackStartTest, TheStatisticsLabelsNeedNoStack) {
    EXPECT_NE(Director::getStatsLabelHooks().create, nullptr);
    EXPECT_NE(Director::getStatsLabelHooks().setString, nullptr);
}

// The outcome of a required file, for callers that log it: ran, or the error's own text
// even when "__G__TRACKBACK__" returns something else; the handler still sees each error.
TEST_F(LuaStackTest, RunScriptFileGivesTheErrorsOwnText) {
    run("package.preload['fine'] = function() fine_ran = true end "
        "package.preload['broken'] = function() error('broken at start') end "
        "package.preload['odd'] = function() error({}) end");
    struct Case {
        const char* name;
        bool ran;
        const char* errorHas;  // text the error holds
    };
    const Case cases[] = {
        {"fine", true, ""},
        {"broken", false, "broken at start"},
        {"odd", false, "an error value of type table"},
        {"no_such_module_anywhere", false, "module 'no_such_module_anywhere' not found:"},
    };
    for (const bool handlerReturnsNil : {false, true}) {
        if (handlerReturnsNil) run("function __G__TRACKBACK__(msg) errors[#errors + 1] = tostring(msg) end");
        for (const Case& c : cases) {
            run(std::string("package.loaded['") + c.name + "'] = nil errors = {}");
            stack->pushString("left alone");
            std::string error = "untouched";
            EXPECT_EQ(stack->runScriptFile(c.name, &error), c.ran) << c.name;
            EXPECT_EQ(lua_gettop(L()), 1) << c.name;
            lua_settop(L(), 0);
            if (c.ran) {
                EXPECT_EQ(error, "untouched");
                continue;
            }
            EXPECT_NE(error.find(c.errorHas), std::string::npos) << c.name << ": " << error;
            EXPECT_EQ(errors().size(), 1u) << c.name;
        }
    }
    EXPECT_TRUE(globalBoolean("fine_ran"));
    EXPECT_FALSE(stack->runScriptFile(nullptr, nullptr));
}

TEST_F(LuaStackTest, HandlerResultsBecomeIntegers) {
    struct Case {
        const char* body;
        int expected;
    };
    const Case cases[] = {
        {"return true", 1}, {"return false", 0}, {"return 3.9", 3},    {"return -2.5", -2},
        {"return '7'", 7},  {"return {}", 0},    {"return nil", 0},     {"return", 0},
        {"return 'x'", 0},  {"return 42, 1", 42},
    };
    for (const Case& c : cases) {
        run(std::string("function handler() ") + c.body + " end");
        int id = refGlobalFunction("handler");
        EXPECT_EQ(stack->executeFunctionByHandler(id, 0), c.expected) << c.body;
        stack->removeScriptHandler(id);
    }
}

TEST_F(LuaStackTest, ExecuteFunctionByHandlerPassesArgumentsAndEmptiesTheStack) {
    run("function add(a, b) return a + b end");
    int id = refGlobalFunction("add");
    stack->pushString("left over");
    stack->pushInt(40);
    stack->pushInt(2);
    EXPECT_EQ(stack->executeFunctionByHandler(id, 2), 42);
    EXPECT_EQ(lua_gettop(L()), 0);
    stack->pushInt(1);
    EXPECT_EQ(stack->executeFunctionByHandler(987654, 1), 0);  // no such function
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaStackTest, PushesPushOneValueEach) {
    stack->pushInt(-3);
    stack->pushFloat(0.5f);
    stack->pushLong(1L << 40);
    stack->pushBoolean(true);
    stack->pushString("text");
    stack->pushString("a\0b", 3);
    stack->pushNil();
    stack->pushString(nullptr, 4);
    ASSERT_EQ(lua_gettop(L()), 8);
    EXPECT_EQ(lua_tointeger(L(), 1), -3);
    EXPECT_EQ(lua_tonumber(L(), 2), 0.5);
    EXPECT_EQ(lua_tonumber(L(), 3), static_cast<double>(1L << 40));
    EXPECT_TRUE(lua_toboolean(L(), 4));
    EXPECT_STREQ(lua_tostring(L(), 5), "text");
    size_t length = 0;
    lua_tolstring(L(), 6, &length);
    EXPECT_EQ(length, 3u);
    EXPECT_TRUE(lua_isnil(L(), 7));
    EXPECT_TRUE(lua_isnil(L(), 8));
    stack->clean();
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaStackTest, ErrorsReachTheTracebackFunction) {
    EXPECT_EQ(stack->executeString("error('first failure')"), 0);
    run("function failing() local t = nil; return t.field end");
    EXPECT_EQ(stack->executeGlobalFunction("failing"), 0);
    EXPECT_EQ(stack->executeScriptFile("no_such_module"), 0);
    auto list = errors();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_NE(list[0].find("first failure"), std::string::npos);
    EXPECT_NE(list[1].find("attempt to index"), std::string::npos);
    EXPECT_NE(list[2].find("module 'no_such_module' not found"), std::string::npos);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaStackTest, WithoutTracebackFunctionErrorsAreSilentAndTheStackIsKept) {
    run("__G__TRACKBACK__ = nil");
    stack->pushString("below");
    EXPECT_EQ(stack->executeString("error('x')"), 0);
    EXPECT_EQ(stack->executeString("this does not compile"), 0);
    EXPECT_EQ(lua_gettop(L()), 1);
    stack->clean();
}

TEST_F(LuaStackTest, ExecuteStringAndGlobalFunction) {
    EXPECT_EQ(stack->executeString("return 12"), 12);
    EXPECT_EQ(stack->executeGlobalFunction("no_such_function"), 0);
    run("function answer() return 9 end");
    EXPECT_EQ(stack->executeGlobalFunction("answer"), 9);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaStackTest, PrintIsSilent) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(stack->executeString("print('should not appear', 1, nil, {}) return select('#', print('x'))"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(LuaStackTest, HandleAssertRaisesOnlyInsideScriptCalls) {
    EXPECT_EQ(stack->handleAssert("outside"), 0);
    lua_pushcfunction(L(), [](lua_State* L) {
        LuaStack::fromState(L)->handleAssert(lua_tostring(L, 1));
        return 0;
    });
    lua_setglobal(L(), "nativeAssert");
    EXPECT_EQ(stack->executeString("nativeAssert('size must be positive') return 1"), 0);
    auto list = errors();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0].find("ASSERT FAILED ON LUA EXECUTE: size must be positive"), std::string::npos);
    EXPECT_EQ(stack->handleAssert(nullptr), 0);
}

TEST_F(LuaStackTest, AddLuaLoaderPutsEachNewLoaderSecond) {
    lua_CFunction first = [](lua_State*) { return 0; };
    lua_CFunction second = [](lua_State*) { return 0; };
    run("count = #package.loaders");
    const int before = static_cast<int>(globalNumber("count"));
    stack->addLuaLoader(nullptr);
    stack->addLuaLoader(first);
    stack->addLuaLoader(second);
    lua_getglobal(L(), "package");
    lua_getfield(L(), -1, "loaders");
    EXPECT_EQ(static_cast<int>(lua_objlen(L(), -1)), before + 2);
    lua_rawgeti(L(), -1, 2);
    EXPECT_EQ(lua_tocfunction(L(), -1), second);
    lua_rawgeti(L(), -2, 3);
    EXPECT_EQ(lua_tocfunction(L(), -1), first);
    lua_settop(L(), 0);
}

TEST_F(LuaStackTest, AddSearchPathAppends) {
    run("package.path = 'x/?.lua'");
    stack->addSearchPath("a");
    run("path = package.path");
    EXPECT_EQ(globalString("path"), "x/?.lua;a/?.lua");
}

TEST_F(LuaStackTest, ReallocateScriptHandlerGivesANewIdForTheSameFunction) {
    run("function handler() return 3 end");
    int id = refGlobalFunction("handler");
    int again = stack->reallocateScriptHandler(id);
    stack->clean();
    EXPECT_NE(again, id);
    EXPECT_EQ(stack->executeFunctionByHandler(again, 0), 3);
    EXPECT_EQ(stack->reallocateScriptHandler(987654), -1);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaStackTest, ReturnValuesKeepValuesAndEngineObjectsOnly) {
    auto* object = new TestObject();
    stack->pushObject(object, "st.TestObject");
    lua_setglobal(L(), "object");
    run("function results() return true, 2.5, 'text', object, nil, {}, print end");
    int id = refGlobalFunction("results");
    std::vector<LuaStack::ReturnValue> values;
    stack->pushString("kept");
    EXPECT_EQ(stack->executeFunctionReturnValues(id, 0, 7, values), 1);
    ASSERT_EQ(values.size(), 4u);  // last result first
    EXPECT_EQ(values[0].kind, LuaStack::ReturnValue::Kind::Object);
    EXPECT_EQ(values[0].object, object);
    EXPECT_EQ(values[1].kind, LuaStack::ReturnValue::Kind::String);
    EXPECT_EQ(values[1].string, "text");
    EXPECT_EQ(values[2].kind, LuaStack::ReturnValue::Kind::Number);
    EXPECT_EQ(values[2].number, 2.5);
    EXPECT_EQ(values[3].kind, LuaStack::ReturnValue::Kind::Boolean);
    EXPECT_TRUE(values[3].boolean);
    EXPECT_EQ(lua_gettop(L()), 1);

    object->release();  // an emptied object is not an engine object any more
    values.clear();
    run("function destroyed() return object end");
    EXPECT_EQ(stack->executeFunctionReturnValues(refGlobalFunction("destroyed"), 0, 1, values), 1);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(stack->executeFunctionReturnValues(987654, 0, 1, values), 1);
    run("function failing() error('no') end");
    EXPECT_EQ(stack->executeFunctionReturnValues(refGlobalFunction("failing"), 0, 1, values), 0);
    EXPECT_EQ(lua_gettop(L()), 1);
    stack->clean();
}

TEST_F(LuaStackTest, ReturnArrayBoxesValuesAndSkipsWhatIsNoEngineObject) {
    auto* object = new TestObject();
    stack->pushObject(object, "st.TestObject");
    lua_setglobal(L(), "object");
    run("function results(a) return a, 2.5, 'text', false, object, nil, {}, print end");
    int id = refGlobalFunction("results");
    __Array* results = __Array::create();
    stack->pushString("kept");
    stack->pushInt(-4);
    EXPECT_EQ(stack->executeFunctionReturnArray(id, 1, 8, *results), 1);
    ASSERT_EQ(results->count(), 5);  // last result first; nil, the table and the function skipped
    EXPECT_EQ(results->getObjectAtIndex(0), object);
    EXPECT_EQ(object->getReferenceCount(), 2u);  // the array holds it
    auto* flag = dynamic_cast<__Bool*>(results->getObjectAtIndex(1));
    ASSERT_NE(flag, nullptr);
    EXPECT_FALSE(flag->getValue());
    auto* text = dynamic_cast<__String*>(results->getObjectAtIndex(2));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getCString(), "text");
    auto* number = dynamic_cast<__Double*>(results->getObjectAtIndex(3));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->getValue(), 2.5);
    auto* argument = dynamic_cast<__Double*>(results->getObjectAtIndex(4));
    ASSERT_NE(argument, nullptr);
    EXPECT_EQ(argument->getValue(), -4.0);
    EXPECT_EQ(lua_gettop(L()), 1);

    results->removeAllObjects();
    EXPECT_EQ(stack->executeFunctionReturnArray(id, 0, 0, *results), 0);
    EXPECT_EQ(stack->executeFunctionReturnArray(987654, 0, 1, *results), 1);  // no such function
    run("function failing() error('no') end");
    EXPECT_EQ(stack->executeFunctionReturnArray(refGlobalFunction("failing"), 0, 1, *results), 0);
    EXPECT_EQ(results->count(), 0);
    EXPECT_EQ(lua_gettop(L()), 1);
    stack->clean();
    object->release();
}

TEST_F(LuaStackTest, ExecuteFunctionWithReaderCleansUp) {
    run("function pair(a) return a, a * 2 end");
    int id = refGlobalFunction("pair");
    std::vector<double> seen;
    stack->pushString("kept");
    stack->pushInt(21);
    auto reader = [&](lua_State* L, int count) {
        for (int i = 0; i < count; ++i) seen.push_back(lua_tonumber(L, -1 - i));
        // leaves its results: the stack removes them
    };
    EXPECT_EQ(stack->executeFunction(id, 1, 2, reader), 1);
    EXPECT_EQ(seen, (std::vector<double>{42, 21}));
    EXPECT_EQ(lua_gettop(L()), 1);
    run("function failing() error('no') end");
    EXPECT_EQ(stack->executeFunction(refGlobalFunction("failing"), 0, 1, reader), 0);
    EXPECT_EQ(lua_gettop(L()), 1);
    EXPECT_EQ(stack->executeFunction(987654, 0, 1, reader), 1);
    stack->clean();
}

TEST_F(LuaStackTest, KeyWithoutBytesTurnsDecryptionOff) {
    // With decryption off, a plain chunk loads.
    stack->setXXTEAKeyAndSign("key", 3, nullptr, 0);
    stack->setXXTEAKeyAndSign(nullptr, 3, nullptr, 0);
    const char plain[] = "return 5";
    ASSERT_EQ(stack->luaLoadBuffer(L(), plain, sizeof(plain) - 1, "plain"), 0);
    EXPECT_EQ(stack->executeFunction(0), 5);
    stack->setXXTEAKeyAndSign("key", 0, nullptr, 0);
    ASSERT_EQ(stack->luaLoadBuffer(L(), plain, sizeof(plain) - 1, "plain"), 0);
    EXPECT_EQ(stack->executeFunction(0), 5);
}

TEST_F(LuaStackTest, SocketAndFileSystemModulesArePreloaded) {
    run("preloaded = type(package.preload['socket.core']) == 'function'"
        " and type(package.preload['mime.core']) == 'function'"
        " and type(package.preload['lfs']) == 'function'");
    EXPECT_TRUE(globalBoolean("preloaded"));
}

}  // namespace
}  // namespace stage::test
