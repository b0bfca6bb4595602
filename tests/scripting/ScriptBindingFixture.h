#pragma once

#include "stage/scripting/lua-bindings/manual/LuaEngine.h"

#include <gtest/gtest.h>

#include <string>

namespace stage::test {

// The engine's Lua engine with its whole stack start (module "st" and the hand-written
// functions), installed as the script engine: for tests that drive bindings from scripts
// and then look at the engine objects from C++.
class ScriptBindingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    lua_State* L() const { return engine->getLuaStack()->getLuaState(); }
    // Runs the text and fails the test when it does not compile or raises.
    void run(const std::string& code);
    // The value of a script expression as text ("nil" for nil).
    std::string eval(const std::string& expression);
    // The engine object held by the global of that name (null for anything else).
    Ref* globalObject(const char* name);
    template <class T>
    T* global(const char* name) {
        return dynamic_cast<T*>(globalObject(name));
    }
    // The number of function ids the script state holds.
    int liveFunctionIds();
    // The number of entries of a table in the registry (0 when there is none).
    int registryTableSize(const char* name);

    LuaEngine* engine = nullptr;
};

}  // namespace stage::test
