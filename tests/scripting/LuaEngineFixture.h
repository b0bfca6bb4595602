#pragma once

#include "stage/scripting/lua-bindings/manual/LuaEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage::test {

// The Lua engine installed as the script engine, with stand-in script classes for the
// engine types events are pushed as ("st.Ref", "st.Node", "st.MenuItem", "st.Event" and
// the rest, each a subclass of "st.Ref"), and a "__G__TRACKBACK__" that collects error
// messages into the global table "errors".
class LuaEngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    lua_State* L() const { return engine->getLuaStack()->getLuaState(); }
    // Runs the text and fails the test when it does not compile or raises.
    void run(const std::string& code);
    std::vector<std::string> errors();
    // The value of a script expression as text ("<nil>" for nil).
    std::string eval(const std::string& expression);
    // A function id for the global function of that name.
    int refGlobalFunction(const char* name);
    // Registers the global function under the kind for the object.
    void registerHandler(void* object, const char* function, ScriptHandlerMgr::HandlerType type);

    LuaEngine* engine = nullptr;
    std::vector<void*> registered;  // objects whose handlers TearDown drops
};

}  // namespace stage::test
