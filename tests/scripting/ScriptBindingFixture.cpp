/*
 * Gives a test a script engine and helpers that run Lua text and read results back through the Lua
 * stack. SetUp installs the engine and TearDown destroys it, so the helpers work only between the
 * two. Those that read values leave the stack at the height they found.
 */
#include "ScriptBindingFixture.h"

#include "LuaChunks.h"

#include "stage/foundation/AutoreleasePool.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

extern "C" {
#include <lauxlib.h>
}

namespace stage::test {

void ScriptBindingTest::SetUp() {
    engine = LuaEngine::getInstance();
    ASSERT_NE(engine, nullptr);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
}

void ScriptBindingTest::TearDown() {
    // Comes first so that objects waiting in the pool are released while the Lua state still
    // exists.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ScriptEngineManager::destroyInstance();  // deletes the engine
}

void ScriptBindingTest::run(const std::string& code) { runLuaChunk(L(), code); }

std::string ScriptBindingTest::eval(const std::string& expression) {
    const int top = lua_gettop(L());
    // tostring turns nil and booleans into text as well, so a nil global gives "nil".
    const std::string code = "return tostring(" + expression + ")";
    if (luaL_loadstring(L(), code.c_str()) != 0 || lua_pcall(L(), 0, 1, 0) != 0) {
        ADD_FAILURE() << lua_tostring(L(), -1);
        lua_settop(L(), top);
        return "<error>";
    }
    std::string value = lua_tostring(L(), -1);
    lua_settop(L(), top);
    return value;
}

Ref* ScriptBindingTest::globalObject(const char* name) {
    lua_getglobal(L(), name);
    Ref* object = nullptr;
    if (lua_isuserdata(L(), -1)) object = static_cast<Ref*>(tolua_tousertype(L(), -1, nullptr));
    lua_pop(L(), 1);
    return object;
}

int ScriptBindingTest::liveFunctionIds() { return registryTableSize(TOLUA_REFID_FUNCTION_MAPPING); }

int ScriptBindingTest::registryTableSize(const char* name) {
    lua_pushstring(L(), name);
    lua_rawget(L(), LUA_REGISTRYINDEX);
    int count = 0;
    if (lua_istable(L(), -1)) {
        lua_pushnil(L());
        while (lua_next(L(), -2)) {
            ++count;
            // Drops the value but leaves the key, from which lua_next goes on.
            lua_pop(L(), 1);
        }
    }
    lua_pop(L(), 1);
    return count;
}

}  // namespace stage::test
