/*
 * Builds the Lua environment that the scripting tests run in and takes it down again. SetUp
 * installs a stack as the script engine, registers the test classes in its state and then runs the
 * chunk that defines the error collector; the helpers read results back from globals of that
 * state. The two type maps are global, so TearDown empties them for the next test.
 */
#include "ScriptingFixture.h"

#include "LuaChunks.h"

#include "stage/foundation/AutoreleasePool.h"
#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

#include <typeinfo>

namespace stage::test {

namespace {

int lua_TestObject_getValue(lua_State* L) {
    auto* self = static_cast<TestObject*>(tolua_tousertype(L, 1, nullptr));
    if (!self) {
        tolua_error(L, "invalid 'cobj' in function 'lua_TestObject_getValue'", nullptr);
        return 0;
    }
    lua_pushinteger(L, self->value);
    return 1;
}

const char* const kCollectErrors =
    "errors = {}\n"
    "function __G__TRACKBACK__(msg) errors[#errors + 1] = tostring(msg) return msg end\n";

}  // namespace

void registerTestClasses(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "st.TestObject");
    tolua_usertype(L, "st.TestChild");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "st", 0);
    tolua_beginmodule(L, "st");
    tolua_cclass(L, "TestObject", "st.TestObject", "", nullptr);
    tolua_beginmodule(L, "TestObject");
    tolua_function(L, "getValue", lua_TestObject_getValue);
    tolua_endmodule(L);
    // With st.TestObject as its base, a TestChild finds getValue there although its own table gets
    // no function.
    tolua_cclass(L, "TestChild", "st.TestChild", "st.TestObject", nullptr);
    tolua_beginmodule(L, "TestChild");
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    g_luaType[typeid(TestObject).name()] = "st.TestObject";
    g_typeCast["TestObject"] = "st.TestObject";
}

void ScriptingTest::SetUp() {
    stack = LuaStack::create();
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(stack->getLuaState(), nullptr);
    // The engine retains the stack, so clearing the pool in TearDown does not take the stack away
    // first.
    ScriptEngineManager::getInstance()->setScriptEngine(new StackScriptEngine(stack));
    registerTestClasses(L());
    run(kCollectErrors);
}

void ScriptingTest::TearDown() {
    // The pool goes first: objects dying here can still have their userdata emptied through the
    // engine.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ScriptEngineManager::destroyInstance();
    g_luaType.clear();
    g_typeCast.clear();
}

void ScriptingTest::run(const std::string& code) { runLuaChunk(L(), code); }

std::vector<std::string> ScriptingTest::errors() { return collectedLuaErrors(L()); }

std::string ScriptingTest::globalString(const char* name) {
    lua_getglobal(L(), name);
    const char* text = lua_tostring(L(), -1);
    // Copied before the pop, since the text belongs to the Lua value. Nil, booleans and tables
    // have no text and give "<nil>".
    std::string value = text ? text : "<nil>";
    lua_pop(L(), 1);
    return value;
}

double ScriptingTest::globalNumber(const char* name) {
    lua_getglobal(L(), name);
    // A missing or non-numeric global reads as 0.
    double value = lua_tonumber(L(), -1);
    lua_pop(L(), 1);
    return value;
}

bool ScriptingTest::globalBoolean(const char* name) {
    lua_getglobal(L(), name);
    bool value = lua_toboolean(L(), -1) != 0;
    lua_pop(L(), 1);
    return value;
}

int ScriptingTest::refGlobalFunction(const char* name) {
    lua_getglobal(L(), name);
    int id = toluafix_ref_function(L(), -1, 0);
    lua_pop(L(), 1);
    return id;
}

}  // namespace stage::test
