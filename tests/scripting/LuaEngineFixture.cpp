#include "LuaEngineFixture.h"

#include "LuaChunks.h"

#include "stage/foundation/AutoreleasePool.h"
#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

extern "C" {
#include <lauxlib.h>
}

namespace stage::test {

namespace {

struct ScriptClass {
    const char* module;
    const char* name;
    const char* type;
    const char* base;
};

const ScriptClass kClasses[] = {
    {"st", "Ref", "st.Ref", ""},
    {"st", "Node", "st.Node", "st.Ref"},
    {"st", "MenuItem", "st.MenuItem", "st.Node"},
    {"st", "Event", "st.Event", "st.Ref"},
    {"st", "EventCustom", "st.EventCustom", "st.Event"},
    {"st", "Touch", "st.Touch", "st.Ref"},
    {"st", "Action", "st.Action", "st.Ref"},
    {"st", "TableView", "st.TableView", "st.Node"},
    {"st", "TableViewCell", "st.TableViewCell", "st.Node"},
    {"sted", "Armature", "sted.Armature", "st.Node"},
    {"sted", "Bone", "sted.Bone", "st.Node"},
};

// The handler appends each message to "errors", which errors() reads back, and returns it
// unchanged.
const char* const kCollectErrors =
    "errors = {}\n"
    "function __G__TRACKBACK__(msg) errors[#errors + 1] = tostring(msg) return msg end\n";

void registerStandInClasses(lua_State* L) {
    tolua_open(L);
    // All types are declared before any class is built, since tolua_cclass links metatables that
    // tolua_usertype creates.
    for (const ScriptClass& c : kClasses) tolua_usertype(L, c.type);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    for (const char* module : {"st", "sted"}) {
        tolua_module(L, module, 0);
        tolua_beginmodule(L, module);
        for (const ScriptClass& c : kClasses) {
            // Wrapped in std::string to compare the text; two const char pointers would be
            // compared by address.
            if (std::string(c.module) != module) continue;
            tolua_cclass(L, c.name, c.type, c.base, nullptr);
            tolua_beginmodule(L, c.name);
            tolua_endmodule(L);
        }
        tolua_endmodule(L);
    }
    tolua_endmodule(L);
    lua_settop(L, 0);
}

}  // namespace

void LuaEngineTest::SetUp() {
    engine = LuaEngine::getInstance();
    ASSERT_NE(engine, nullptr);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    registerStandInClasses(L());
    run(kCollectErrors);
}

void LuaEngineTest::TearDown() {
    // Handlers go first, while the pool still holds its objects and the engine still exists to
    // release their functions.
    for (void* object : registered) ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
    PoolManager::getInstance()->getCurrentPool()->clear();
    ScriptEngineManager::destroyInstance();  // deletes the engine
    EXPECT_EQ(LuaEngine::_defaultEngine, nullptr);
}

void LuaEngineTest::run(const std::string& code) { runLuaChunk(L(), code); }

std::vector<std::string> LuaEngineTest::errors() { return collectedLuaErrors(L()); }

std::string LuaEngineTest::eval(const std::string& expression) {
    int top = lua_gettop(L());
    std::string code = "return " + expression;
    if (luaL_loadstring(L(), code.c_str()) != 0 || lua_pcall(L(), 0, 1, 0) != 0) {
        std::string message = lua_tostring(L(), -1);
        lua_settop(L(), top);
        ADD_FAILURE() << message;
        return "<error>";
    }
    // Only the first result is kept. lua_tostring converts just strings and numbers, so 1 gives
    // "1", while true or a table gives "<?>".
    std::string value = lua_isnil(L(), -1) ? "<nil>" : (lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "<?>");
    lua_settop(L(), top);
    return value;
}

int LuaEngineTest::refGlobalFunction(const char* name) {
    lua_getglobal(L(), name);
    // The reference keeps the function reachable by its id after the stack value is popped.
    int id = toluafix_ref_function(L(), -1, 0);
    lua_pop(L(), 1);
    return id;
}

void LuaEngineTest::registerHandler(void* object, const char* function, ScriptHandlerMgr::HandlerType type) {
    ScriptHandlerMgr::getInstance()->addObjectHandler(object, refGlobalFunction(function), type);
    registered.push_back(object);
}

}  // namespace stage::test
