#pragma once

#include "stage/foundation/ScriptEngine.h"
#include "stage/scripting/lua-bindings/manual/LuaStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage::test {

// Small engine classes bound to scripts as "st.TestObject" and "st.TestChild", with one
// method, getValue.
class TestObject : public Ref {
public:
    TestObject() = default;
    int value = 7;
};

class TestChild : public TestObject {};

// The engine's view of a stack (the Lua engine's part in these tests): forwards object
// removal so that destroyed objects are emptied in scripts.
class StackScriptEngine : public ScriptEngineProtocol {
public:
    explicit StackScriptEngine(LuaStack* stack) : _stack(stack) { _stack->retain(); }
    ~StackScriptEngine() override { _stack->release(); }
    int getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref* object) override { _stack->removeScriptObjectByObject(object); }
    void removeScriptHandler(int handler) override { _stack->removeScriptHandler(handler); }

private:
    LuaStack* _stack;
};

// A fresh stack installed as the script engine, with the test classes registered and a
// "__G__TRACKBACK__" that collects error messages into the global table "errors".
class ScriptingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    lua_State* L() const { return stack->getLuaState(); }
    // Runs the text and fails the test when it does not compile or raises.
    void run(const std::string& code);
    // The messages that reached "__G__TRACKBACK__", in order.
    std::vector<std::string> errors();
    std::string globalString(const char* name);
    double globalNumber(const char* name);
    bool globalBoolean(const char* name);
    // A function id for the global function of that name.
    int refGlobalFunction(const char* name);

    LuaStack* stack = nullptr;
};

void registerTestClasses(lua_State* L);

}  // namespace stage::test
