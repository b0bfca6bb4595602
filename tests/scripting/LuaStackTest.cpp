/*
 * Runs Lua source through the script stack and checks what native code gets back, how high the Lua
 * stack is left and where an error ends up. Arguments are pushed first, then a function is called
 * by name, by integer id or straight from the stack. An error goes to the global __G__TRACKBACK__
 * if there is one and otherwise to the log, so the error tests switch that function on and off and
 * compare errors(), the handler's list, with errorReports(), the log's. A marker string pushed
 * beneath a call shows whether the entry point leaves earlier values alone or clears the stack.
 */
#include "ScriptingFixture.h"
#include "support/LogCapture.h"
#include "support/TextCount.h"

#include "stage/foundation/__Bool.h"
#include "stage/foundation/__Double.h"
#include "stage/foundation/__String.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/scene/Director.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace stage::test {
namespace {

using LuaStackTest = ScriptingTest;

// The stack's reports of script errors among the log lines, without their line ends.
std::vector<std::string> errorReports() {
    std::vector<std::string> reports;
    for (std::string line : LogCapture::lines()) {
        // rfind() from position 0 can match at the start alone, so a line that merely mentions the
        // prefix is not counted. A report with a traceback stays one entry: its inner newlines are
        // kept and just the trailing ones are cut.
        if (line.rfind("lua: error: ", 0) != 0) continue;
        while (!line.empty() && line.back() == '\n') line.pop_back();
        reports.push_back(line);
    }
    return reports;
}

// A script host links the text area, so the director can make its statistics labels
// before any stack starts, whatever turns the display on (configuration, console, scripts).
TEST(LuaStackStartTest, TheStatisticsLabelsNeedNoStack) {
    // A plain TEST, without the fixture the other tests use, so the hooks are checked without this
    // test asking for a stack.
    EXPECT_NE(Director::getStatsLabelHooks().create, nullptr);
    EXPECT_NE(Director::getStatsLabelHooks().setString, nullptr);
}

// The outcome of a required file, for callers that log it: ran, or the error's own text
// even when "__G__TRACKBACK__" returns something else; the handler still sees each error.
TEST_F(LuaStackTest, RunScriptFileGivesTheErrorsOwnText) {
    // package.preload lets require find these modules without files. They cover a clean run, an
    // error with text and an error whose value is a table; the fourth name in the cases is
    // registered nowhere.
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
    // The second pass replaces the handler with one that records the error but returns nothing, so
    // the text in error cannot come from the handler's result.
    for (const bool handlerReturnsNil : {false, true}) {
        if (handlerReturnsNil) run("function __G__TRACKBACK__(msg) errors[#errors + 1] = tostring(msg) end");
        for (const Case& c : cases) {
            // require remembers what it has loaded, and in this Lua it also leaves a mark behind
            // for a module that failed. Without the reset, the second pass would not run fine
            // again and would get a different message for broken and odd.
            run(std::string("package.loaded['") + c.name + "'] = nil errors = {}");
            // The marker sits below the call; a height of 1 afterwards means that neither results
            // nor an error value were left on top of it.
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
            // One failing file means one call of the handler, also when the module was not found
            // and none of its code ran.
            EXPECT_EQ(errors().size(), 1u) << c.name;
        }
    }
    EXPECT_TRUE(globalBoolean("fine_ran"));
    // A null name counts as a failure, and the error output is optional.
    EXPECT_FALSE(stack->runScriptFile(nullptr, nullptr));
}

// Without "__G__TRACKBACK__", the outcome of a required file carries the traceback, and
// the stack logs nothing: the caller's report is the only one.
TEST_F(LuaStackTest, RunScriptFileWithoutTracebackFunctionGivesTheTraceback) {
    run("__G__TRACKBACK__ = nil package.preload['broken'] = function() error('broken at start') end");
    LogCapture log;
    std::string error;
    EXPECT_FALSE(stack->runScriptFile("broken", &error));
    // Equal positions mean that the first "broken" in the text is the start of the message itself,
    // with the traceback following it directly.
    EXPECT_EQ(error.find("broken at start\nstack traceback:\n\t[C]: in function 'error'"), error.find("broken"))
        << error;
    EXPECT_NE(error.find(":1: in function <"), std::string::npos) << error;  // the module's function
    EXPECT_TRUE(errorReports().empty()) << LogCapture::all();
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaStackTest, HandlerResultsBecomeIntegers) {
    struct Case {
        const char* body;
        int expected;
    };
    // Fractions are cut toward zero, so 3.9 gives 3 and -2.5 gives -2. A string that reads as a
    // number is converted, anything else that is neither number nor boolean gives 0, and of
    // several results the first counts: 42, 1 gives 42.
    const Case cases[] = {
        {"return true", 1}, {"return false", 0}, {"return 3.9", 3},    {"return -2.5", -2},
        {"return '7'", 7},  {"return {}", 0},    {"return nil", 0},     {"return", 0},
        {"return 'x'", 0},  {"return 42, 1", 42},
    };
    for (const Case& c : cases) {
        run(std::string("function handler() ") + c.body + " end");
        int id = refGlobalFunction("handler");
        EXPECT_EQ(stack->executeFunctionByHandler(id, 0), c.expected) << c.body;
        // refGlobalFunction() takes a reference in every round, so the id is given back before the
        // global is redefined.
        stack->removeScriptHandler(id);
    }
}

TEST_F(LuaStackTest, ExecuteFunctionByHandlerPassesArgumentsAndEmptiesTheStack) {
    run("function add(a, b) return a + b end");
    int id = refGlobalFunction("add");
    // This value is not an argument, since the call below names just two. It shows that
    // executeFunctionByHandler() clears the whole stack, not merely what it used.
    stack->pushString("left over");
    stack->pushInt(40);
    stack->pushInt(2);
    EXPECT_EQ(stack->executeFunctionByHandler(id, 2), 42);
    EXPECT_EQ(lua_gettop(L()), 0);
    stack->pushInt(1);
    // An unknown id gives 0, and the pushed argument is removed all the same.
    EXPECT_EQ(stack->executeFunctionByHandler(987654, 1), 0);  // no such function
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaStackTest, PushesPushOneValueEach) {
    stack->pushInt(-3);
    stack->pushFloat(0.5f);
    // A value beyond 32 bits, yet a power of two that a Lua number (a double) holds exactly, so
    // the comparison below can be strict.
    stack->pushLong(1L << 40);
    stack->pushBoolean(true);
    stack->pushString("text");
    // The explicit length carries the zero byte along. Measured as a C string this would be 1 byte
    // long, not the 3 expected below.
    stack->pushString("a\0b", 3);
    stack->pushNil();
    // A null pointer becomes nil even with a length of 4, and still takes its slot, so the count
    // comes to 8.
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
    // The third kind of failure: the text raised by hand and the index on a nil local come from
    // running code, this one from require. The handler's list keeps them in call order.
    EXPECT_EQ(stack->executeScriptFile("no_such_module"), 0);
    auto list = errors();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_NE(list[0].find("first failure"), std::string::npos);
    EXPECT_NE(list[1].find("attempt to index"), std::string::npos);
    EXPECT_NE(list[2].find("module 'no_such_module' not found"), std::string::npos);
    EXPECT_EQ(lua_gettop(L()), 0);
}

// Every way into scripts, with and without "__G__TRACKBACK__": an error no script function
// receives is logged once, with the traceback of the calls it passed through, and the
// stack is kept; with the function defined it is the only report. Text that does not
// compile reaches no function, and is logged either way.
TEST_F(LuaStackTest, AnErrorNoTracebackFunctionReceivesIsLoggedOnceWithItsTraceback) {
    // error() and inner() are called as plain statements, not returned as tail calls, so their
    // frames stay in the traceback that is searched below. The argument goes into the message,
    // which tells the paths apart.
    run("function failing(a) local function inner() error('failed with ' .. tostring(a)) end inner() end "
        "package.preload['failing_module'] = function() failing('module') end "
        "function callBack(f) return nativeCall(f) end");
    // A script function called back from native code: an error in it is the inner call's.
    lua_pushcfunction(L(), [](lua_State* L) {
        LuaStack* stack = LuaStack::fromState(L);
        lua_pushvalue(L, 1);
        const int id = toluafix_ref_function(L, lua_gettop(L), 0);
        // The id now holds the function, so the native function's own stack can be emptied. The
        // handler call then finds its one argument, 7, and nothing else.
        lua_settop(L, 0);
        stack->pushInt(7);
        const int result = stack->executeFunctionByHandler(id, 1);
        stack->removeScriptHandler(id);
        // The inner call has failed and gives 0, which goes back to the script as a normal result.
        // The outer chunk therefore continues and returns 0 + 5.
        lua_pushinteger(L, result);
        return 1;
    });
    lua_setglobal(L(), "nativeCall");
    const int failing = refGlobalFunction("failing");
    // executeFunction(1) takes the function from the stack beneath its argument. The paths that go
    // by id push the argument alone.
    auto pushFailing = [&] {
        lua_getglobal(L(), "failing");
        stack->pushString("arguments");
    };
    std::vector<LuaStack::ReturnValue> values;
    __Array* array = __Array::create();
    // One way into scripts. emptiesTheStack is set for executeFunctionByHandler alone, the one
    // path here that also removes the marker below its arguments.
    struct Path {
        const char* name;
        std::function<int()> call;
        const char* message;  // what the error's text holds
        bool emptiesTheStack = false;
    };
    // The expected text follows from what reaches failing(): nil when executeGlobalFunction passes
    // nothing, the pushed string for the calls with arguments, 7 for the nested call. The last
    // path raises a table and does not go through failing() at all.
    const Path paths[] = {
        {"executeString", [&] { return stack->executeString("failing('text')"); }, "failed with text"},
        {"executeGlobalFunction", [&] { return stack->executeGlobalFunction("failing"); }, "failed with nil"},
        {"executeFunction", [&] { pushFailing(); return stack->executeFunction(1); }, "failed with arguments"},
        {"executeFunctionByHandler", [&] { stack->pushString("arguments"); return stack->executeFunctionByHandler(failing, 1); },
         "failed with arguments", true},
        {"executeFunctionReturnValues", [&] { stack->pushString("arguments"); return stack->executeFunctionReturnValues(failing, 1, 1, values); },
         "failed with arguments"},
        {"executeFunctionReturnArray", [&] { stack->pushString("arguments"); return stack->executeFunctionReturnArray(failing, 1, 1, *array); },
         "failed with arguments"},
        {"executeFunction with a reader", [&] { stack->pushString("arguments"); return stack->executeFunction(failing, 1, 1, [](lua_State*, int) {}); },
         "failed with arguments"},
        {"reload", [&] { return stack->reload("failing_module"); }, "failed with module"},
        {"a nested call", [&] { return stack->executeString("return callBack(failing) + 5"); }, "failed with 7"},
        {"an error value that is no text", [&] { return stack->executeString("error({})"); }, "an error value of type table"},
    };
    for (const bool handler : {false, true}) {
        // This handler returns the message as it got it. It is set once per pass, while errors is
        // emptied again before every path so that the count of 1 belongs to that path alone.
        run(handler ? "errors = {} function __G__TRACKBACK__(m) errors[#errors + 1] = tostring(m) return m end"
                    : "errors = {} __G__TRACKBACK__ = nil");
        for (const Path& path : paths) {
            SCOPED_TRACE(std::string(path.name) + (handler ? " with" : " without") + " __G__TRACKBACK__");
            LogCapture log;
            run("errors = {}");
            stack->pushString("below");
            const int result = path.call();
            EXPECT_EQ(result, std::string(path.name) == "a nested call" ? 5 : 0);  // the outer call goes on
            EXPECT_EQ(lua_gettop(L()), path.emptiesTheStack ? 0 : 1);
            lua_settop(L(), 0);
            const auto reports = errorReports();
            // The messages that start with "failed" come from failing(). The table raised by
            // error({}) has no such text and no inner() frame, so those checks are skipped for it.
            const bool raisedByFailing = std::string(path.message).rfind("failed", 0) == 0;
            if (handler) {
                EXPECT_TRUE(reports.empty()) << LogCapture::all();
                ASSERT_EQ(errors().size(), 1u);
                if (raisedByFailing) {
                    EXPECT_NE(errors()[0].find(path.message), std::string::npos) << errors()[0];
                }
                continue;
            }
            ASSERT_EQ(reports.size(), 1u) << LogCapture::all();
            EXPECT_NE(reports[0].find(path.message), std::string::npos) << reports[0];
            // The traceback has to begin at error() itself, the deepest call. One taken after the
            // failed call had unwound would lack this frame and inner() too.
            EXPECT_NE(reports[0].find("\nstack traceback:\n\t[C]: in function 'error'"), std::string::npos)
                << reports[0];
            if (raisedByFailing) {
                EXPECT_NE(reports[0].find(": in function 'inner'\n"), std::string::npos) << reports[0];
            }
        }
    }
    // Compiled before any call: no script function sees the error, with or without one.
    for (const bool handler : {false, true}) {
        run(handler ? "function __G__TRACKBACK__(m) return m end" : "__G__TRACKBACK__ = nil");
        LogCapture log;
        stack->pushString("below");
        // The parser reads "this" as the start of an assignment and stops at the next word, hence
        // "'=' expected". Nothing has been called yet, so the log gets the report in both passes.
        EXPECT_EQ(stack->executeString("this does not compile"), 0);
        EXPECT_EQ(lua_gettop(L()), 1);
        lua_settop(L(), 0);
        const auto reports = errorReports();
        ASSERT_EQ(reports.size(), 1u) << LogCapture::all();
        EXPECT_NE(reports[0].find("'=' expected"), std::string::npos) << reports[0];
    }
}

using stage::test::countOf;

// A "__G__TRACKBACK__" that raises is called once for the error, not again for its own,
// and reports nothing: the error is logged, once, with what the handler raised.
TEST_F(LuaStackTest, AnErrorInTheTracebackFunctionIsLoggedOnce) {
    // The count is raised before the handler's own error, so a second call, made for that error,
    // would show up as 2.
    run("handlerCalls = 0 "
        "function __G__TRACKBACK__(m) handlerCalls = handlerCalls + 1 error('the handler broke') end "
        "function failing() error('first failure') end");
    LogCapture log;
    stack->pushString("below");
    EXPECT_EQ(stack->executeGlobalFunction("failing"), 0);
    EXPECT_EQ(lua_gettop(L()), 1);
    EXPECT_EQ(globalNumber("handlerCalls"), 1);
    const auto reports = errorReports();
    ASSERT_EQ(reports.size(), 1u) << LogCapture::all();
    EXPECT_EQ(reports[0].rfind("lua: error: ", 0), 0u) << reports[0];
    // The original error comes first with its own traceback; what the handler raised is added on a
    // later line in parentheses. The counts below make sure that neither text is repeated.
    EXPECT_NE(reports[0].find("first failure\nstack traceback:\n\t[C]: in function 'error'\n"), std::string::npos)
        << reports[0];
    EXPECT_EQ(countOf(reports[0], "first failure"), 1u) << reports[0];
    EXPECT_EQ(countOf(reports[0], "\n(and __G__TRACKBACK__ raised: "), 1u) << reports[0];
    EXPECT_EQ(countOf(reports[0], "the handler broke)"), 1u) << reports[0];
    // The game goes on: the next error reaches the handler again, once.
    EXPECT_EQ(stack->executeGlobalFunction("failing"), 0);
    EXPECT_EQ(globalNumber("handlerCalls"), 2);
    // The same capture is still running, so this is the total: one report for each of the two
    // failed calls.
    EXPECT_EQ(errorReports().size(), 2u) << LogCapture::all();
    // The start's require keeps the first error and its traceback for the start's own line.
    run("package.preload['broken'] = function() failing() end");
    std::string error;
    EXPECT_FALSE(stack->runScriptFile("broken", &error));
    EXPECT_EQ(globalNumber("handlerCalls"), 3);
    EXPECT_NE(error.find("first failure\nstack traceback:\n"), std::string::npos) << error;
    EXPECT_EQ(countOf(error, "(and __G__TRACKBACK__ raised: "), 1u) << error;
    EXPECT_NE(error.find("the handler broke)"), std::string::npos) << error;
    // Still two reports: runScriptFile() hands the combined text to its caller and logs nothing
    // itself.
    EXPECT_EQ(errorReports().size(), 2u) << LogCapture::all();
    stack->clean();
}

// Globals that raise for a name not defined (a strict mode some games use): looking for
// "__G__TRACKBACK__" raises too, and that does not hide the error, which is logged once.
TEST_F(LuaStackTest, StrictGlobalsWithoutATracebackFunction) {
    // A lookup of a missing global now calls __index, which raises. Setting __G__TRACKBACK__ to
    // nil makes it such a missing name, so the search for the handler fails while another error is
    // being handled.
    run("__G__TRACKBACK__ = nil function failing() error('first failure') end "
        "setmetatable(_G, {__index = function(_, name) error('undefined global ' .. name, 2) end})");
    LogCapture log;
    EXPECT_EQ(stack->executeGlobalFunction("failing"), 0);
    EXPECT_EQ(lua_gettop(L()), 0);
    const auto reports = errorReports();
    ASSERT_EQ(reports.size(), 1u) << LogCapture::all();
    // The message has to be followed directly by the traceback, so the report is about the
    // script's error and not about the undefined global.
    EXPECT_NE(reports[0].find(": first failure\nstack traceback:\n"), std::string::npos) << reports[0];
}

// Only errors a handler took go unlogged, each in its own call: with one call made inside
// another, each failing, the handler breaks on one of the two errors and only that one is
// logged.
TEST_F(LuaStackTest, TakenErrorsBelongToTheirOwnCall) {
    // Runs the named global function as a call of its own inside the script's call. The inner
    // failure ends there, so outer() goes on and raises its own error.
    lua_pushcfunction(L(), [](lua_State* L) {
        LuaStack::fromState(L)->executeGlobalFunction(lua_tostring(L, 1));
        return 0;
    });
    lua_setglobal(L(), "callNative");
    run("function inner() error('inner failure') end "
        "function outer() callNative('inner') error('outer failure') end");
    for (const char* breaksOn : {"outer", "inner"}) {
        SCOPED_TRACE(breaksOn);
        // The handler breaks on one message and takes the other. With "outer", the inner error is
        // taken and the outer one logged; with "inner" it is the reverse. The $ ties the match to
        // the end of the message.
        run(std::string("function __G__TRACKBACK__(m) if string.find(m, ': ") + breaksOn +
            " failure$') then error('broke') end return m end");
        LogCapture log;
        EXPECT_EQ(stack->executeGlobalFunction("outer"), 0);
        const auto reports = errorReports();
        ASSERT_EQ(reports.size(), 1u) << LogCapture::all();
        EXPECT_NE(reports[0].find(std::string(": ") + breaksOn + " failure\n"), std::string::npos) << reports[0];
    }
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
    // print must also return nothing: select('#', print('x')) counts its results, which gives the
    // 0 expected here.
    EXPECT_EQ(stack->executeString("print('should not appear', 1, nil, {}) return select('#', print('x'))"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(LuaStackTest, HandleAssertRaisesOnlyInsideScriptCalls) {
    // With no script call running there is nothing to catch a Lua error, so the result is 0 and
    // nothing is raised.
    EXPECT_EQ(stack->handleAssert("outside"), 0);
    lua_pushcfunction(L(), [](lua_State* L) {
        LuaStack::fromState(L)->handleAssert(lua_tostring(L, 1));
        return 0;
    });
    lua_setglobal(L(), "nativeAssert");
    // The assertion becomes a Lua error that leaves the chunk before its return 1, so the result
    // is 0 and the handler gets the message.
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
    // A null loader is ignored: three calls add two entries.
    stack->addLuaLoader(nullptr);
    stack->addLuaLoader(first);
    stack->addLuaLoader(second);
    lua_getglobal(L(), "package");
    lua_getfield(L(), -1, "loaders");
    EXPECT_EQ(static_cast<int>(lua_objlen(L(), -1)), before + 2);
    // The later loader is at index 2 and has moved the earlier one to 3. Index 1 stays with Lua's
    // own loader for package.preload, so preloaded modules are still found first.
    lua_rawgeti(L(), -1, 2);
    EXPECT_EQ(lua_tocfunction(L(), -1), second);
    lua_rawgeti(L(), -2, 3);
    EXPECT_EQ(lua_tocfunction(L(), -1), first);
    lua_settop(L(), 0);
}

TEST_F(LuaStackTest, AddSearchPathAppends) {
    // A fixed start makes the whole result predictable: the new entry goes to the end, after a
    // semicolon and with the file pattern added.
    run("package.path = 'x/?.lua'");
    stack->addSearchPath("a");
    run("path = package.path");
    EXPECT_EQ(globalString("path"), "x/?.lua;a/?.lua");
}

TEST_F(LuaStackTest, ReallocateScriptHandlerGivesANewIdForTheSameFunction) {
    run("function handler() return 3 end");
    int id = refGlobalFunction("handler");
    // The function gets a second id, which can be called like the first. For an id that is not
    // known the answer is -1.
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
    // Seven results are asked for and four are kept: nil, the table and print are left out. The
    // return value 1 reports success, not a count.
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

    // This was the last reference, so the script's object no longer has a native one behind it.
    // The old list still points to it and is cleared before the next call.
    object->release();  // an emptied object is not an engine object any more
    values.clear();
    run("function destroyed() return object end");
    EXPECT_EQ(stack->executeFunctionReturnValues(refGlobalFunction("destroyed"), 0, 1, values), 1);
    EXPECT_TRUE(values.empty());
    // An unknown id gives 1 here and an empty list, unlike executeFunctionByHandler(), which gives
    // 0. In this function 0 stands for a call that raised an error.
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
    // The argument travels through the script as the first result and, since the order is
    // reversed, ends up last in the array. It went in as the integer -4 and comes back boxed as a
    // double.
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

    // Emptying the array drops its reference to object, which leaves the test's own for the
    // release at the end.
    results->removeAllObjects();
    // Asking for no results gives 0, as a failed call does, while an unknown id gives 1. None of
    // the three calls adds anything to the array.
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
        // Index -1 is the top of the stack and holds the last result, so pair(21) is read as 42,
        // then 21.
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
    // A null key turns decryption off even though the length says 3; the call further down does
    // the same with a real pointer and a length of 0.
    stack->setXXTEAKeyAndSign(nullptr, 3, nullptr, 0);
    const char plain[] = "return 5";
    // The size leaves out the terminating zero. Loading puts the compiled chunk on the stack,
    // where executeFunction(0) takes it.
    ASSERT_EQ(stack->luaLoadBuffer(L(), plain, sizeof(plain) - 1, "plain"), 0);
    EXPECT_EQ(stack->executeFunction(0), 5);
    stack->setXXTEAKeyAndSign("key", 0, nullptr, 0);
    ASSERT_EQ(stack->luaLoadBuffer(L(), plain, sizeof(plain) - 1, "plain"), 0);
    EXPECT_EQ(stack->executeFunction(0), 5);
}

TEST_F(LuaStackTest, SocketAndFileSystemModulesArePreloaded) {
    // Looks at the preload table without calling require, so the modules' own start code is not
    // run.
    run("preloaded = type(package.preload['socket.core']) == 'function'"
        " and type(package.preload['mime.core']) == 'function'"
        " and type(package.preload['lfs']) == 'function'");
    EXPECT_TRUE(globalBoolean("preloaded"));
}

}  // namespace
}  // namespace stage::test
