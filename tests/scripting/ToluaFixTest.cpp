/*
 * Checks how engine objects become Lua userdata and stop being valid when they die. A push records
 * the object in registry tables, by its id for the pointer and type name and by its address for
 * the userdata. The last release() runs the destructor, which clears those entries and empties the
 * userdata, so a global still holding it reads as null. Which script type an object gets depends
 * on the g_luaType entry of its class, the name given in the push and the type it already has. The
 * last tests cover ids for Lua functions, made anew by toluafix and shared by LuaBridge.
 */
#include "ScriptingFixture.h"

#include "stage/foundation/AutoreleasePool.h"
#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "stage/scripting/lua-bindings/manual/LuaBindingConventions.h"
#include "stage/scripting/lua-bindings/manual/LuaBridge.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

#include <typeinfo>

namespace stage::test {
namespace {

// The helpers read the registry tables directly, so a test can see the bookkeeping and not just
// its effect in scripts. Each one leaves the Lua stack at the height it found.
class ToluaFixTest : public ScriptingTest {
protected:
    // Entries under key in a registry table (number key or light userdata key).
    bool hasEntry(const char* table, int key) {
        // The table is pushed first, then the key, which lua_rawget replaces with the value. Table
        // and value remain, hence the pop of two.
        lua_getfield(L(), LUA_REGISTRYINDEX, table);
        lua_pushinteger(L(), key);
        lua_rawget(L(), -2);
        bool present = !lua_isnil(L(), -1);
        lua_pop(L(), 2);
        return present;
    }
    // The address serves only as a key and is not followed, so this may also be asked about an
    // object that has been destroyed.
    bool inValueRoot(void* address) {
        lua_getfield(L(), LUA_REGISTRYINDEX, TOLUA_VALUE_ROOT);
        lua_pushlightuserdata(L(), address);
        lua_rawget(L(), -2);
        bool present = !lua_isnil(L(), -1);
        lua_pop(L(), 2);
        return present;
    }
    std::string typeMapping(int refid) {
        lua_getfield(L(), LUA_REGISTRYINDEX, TOLUA_REFID_TYPE_MAPPING);
        lua_rawgeti(L(), -1, refid);
        std::string type = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "<none>";
        lua_pop(L(), 2);
        return type;
    }
    // The global keeps the userdata reachable but adds no reference to the engine object, so a
    // test's release() still destroys it.
    void setGlobalObject(const char* name, Ref* object, const char* type) {
        stack->pushObject(object, type);
        lua_setglobal(L(), name);
    }
};

// The id is 0 until the first push, which sets it to _ID. The second push finds the object by that
// id and gives the same userdata, which rawequal confirms without any metamethod.
TEST_F(ToluaFixTest, AnObjectPushedTwiceIsOneUserdataUnderItsId) {
    auto* object = new TestObject();
    EXPECT_EQ(object->_luaID, 0);
    setGlobalObject("a", object, "st.TestObject");
    setGlobalObject("b", object, "st.TestObject");
    EXPECT_EQ(object->_luaID, static_cast<int>(object->_ID));
    run("same = rawequal(a, b); value = a:getValue()");
    EXPECT_TRUE(globalBoolean("same"));
    EXPECT_EQ(globalNumber("value"), 7);
    EXPECT_TRUE(hasEntry(TOLUA_REFID_PTR_MAPPING, object->_luaID));
    EXPECT_EQ(typeMapping(object->_luaID), "st.TestObject");
    EXPECT_TRUE(inValueRoot(object));
    object->release();
}

TEST_F(ToluaFixTest, ADestroyedObjectIsNullInScriptsAndCallsOnItAreHarmless) {
    auto* object = new TestObject();
    setGlobalObject("kept", object, "st.TestObject");
    run("peer = {}; tolua.setpeer(kept, peer); before = tolua.isnull(kept)");
    EXPECT_FALSE(globalBoolean("before"));
    // Copied now, because the object can no longer be read after the release below, while its
    // table entries still have to be looked up.
    const int id = object->_luaID;
    object->release();  // the destructor reaches the stack through the script engine

    // Calling a method on the emptied userdata raises a Lua error, so pcall is needed to catch it
    // and keep the message. The peer table itself is still held by the global peer; only its link
    // to the userdata must be gone.
    run("after = tolua.isnull(kept)\n"
        "ok, message = pcall(function() return kept:getValue() end)\n"
        "peerGone = tolua.getpeer(kept) == nil");
    EXPECT_TRUE(globalBoolean("after"));
    EXPECT_FALSE(globalBoolean("ok"));
    EXPECT_NE(globalString("message").find("invalid 'cobj'"), std::string::npos);
    EXPECT_TRUE(globalBoolean("peerGone"));
    EXPECT_FALSE(hasEntry(TOLUA_REFID_PTR_MAPPING, id));
    EXPECT_FALSE(hasEntry(TOLUA_REFID_TYPE_MAPPING, id));
    EXPECT_FALSE(inValueRoot(object));
    // The emptied userdata can be collected like any other value.
    run("kept = nil; collectgarbage('collect')");
}

// Values that are not userdata, here nil, a number and a table, count as null, so a script can ask
// about a variable that was never set.
TEST_F(ToluaFixTest, IsNullOnValuesThatAreNotObjects) {
    run("r1 = tolua.isnull(nil); r2 = tolua.isnull(3); r3 = tolua.isnull({});"
        "r4 = tolua.isnull(io.stdout)");
    EXPECT_TRUE(globalBoolean("r1"));
    EXPECT_TRUE(globalBoolean("r2"));
    EXPECT_TRUE(globalBoolean("r3"));
    EXPECT_FALSE(globalBoolean("r4"));  // a userdata holding a live handle
}

TEST_F(ToluaFixTest, TheMostDerivedRegisteredTypeWinsAndTheFirstTypeIsKept) {
    // With this entry the object's run-time class decides, so the push below gives st.TestChild
    // although it names the base type. The next test needs TestChild to have no entry, so this one
    // must not outlast the test.
    g_luaType[typeid(TestChild).name()] = "st.TestChild";
    auto* child = new TestChild();
    setGlobalObject("asBase", child, "st.TestObject");
    EXPECT_EQ(typeMapping(child->_luaID), "st.TestChild");
    run("isChild = getmetatable(asBase) == debug.getregistry()['st.TestChild']");
    EXPECT_TRUE(globalBoolean("isChild"));
    child->release();
    run("gone = tolua.isnull(asBase)");
    EXPECT_TRUE(globalBoolean("gone"));
}

TEST_F(ToluaFixTest, ALaterPushUnderADerivedTypeUpgradesTheUserdata) {
    // No g_luaType entry for TestChild: the caller's names are used.
    auto* child = new TestChild();
    // The order matters: base, then derived, then base again. The second push changes the
    // metatable of the existing userdata, so even the global first becomes a TestChild, and the
    // third push must not take that back.
    setGlobalObject("first", child, "st.TestObject");
    setGlobalObject("second", child, "st.TestChild");
    setGlobalObject("third", child, "st.TestObject");  // a base type keeps the derived one
    run("same = rawequal(first, second) and rawequal(second, third);"
        "isChild = getmetatable(third) == debug.getregistry()['st.TestChild']");
    EXPECT_TRUE(globalBoolean("same"));
    EXPECT_TRUE(globalBoolean("isChild"));
    EXPECT_EQ(typeMapping(child->_luaID), "st.TestObject");  // the first push's name
    child->release();
    run("gone = tolua.isnull(first)");
    EXPECT_TRUE(globalBoolean("gone"));
}

// An object held under the type its caller names (its own class has none) is pushed again
// as it is only for that same type: a push naming a derived type still upgrades it.
TEST_F(ToluaFixTest, AHeldObjectOfAnUnregisteredClassIsPushedAgainUnderTheTypeNamed) {
    auto* child = new TestChild();
    // Pushing three times under one name also covers the repeated push of an object already held,
    // which must keep both the userdata and its base type.
    for (const char* name : {"first", "second", "third"}) setGlobalObject(name, child, "st.TestObject");
    run("same = rawequal(first, second) and rawequal(second, third);"
        "isBase = getmetatable(third) == debug.getregistry()['st.TestObject']");
    EXPECT_TRUE(globalBoolean("same"));
    EXPECT_TRUE(globalBoolean("isBase"));
    setGlobalObject("derived", child, "st.TestChild");
    setGlobalObject("derivedAgain", child, "st.TestChild");
    setGlobalObject("base", child, "st.TestObject");
    run("same = rawequal(first, derived) and rawequal(derived, derivedAgain) and rawequal(derived, base);"
        "isChild = getmetatable(base) == debug.getregistry()['st.TestChild']");
    EXPECT_TRUE(globalBoolean("same"));
    EXPECT_TRUE(globalBoolean("isChild"));
    child->release();
    run("gone = tolua.isnull(base)");
    EXPECT_TRUE(globalBoolean("gone"));
}

TEST_F(ToluaFixTest, AClassRegisteredLaterGivesHeldObjectsItsType) {
    auto* object = new TestObject();
    setGlobalObject("held", object, "st.TestObject");
    // The second push goes to an object already held under this type. The type registered below
    // must still reach it at the next push.
    setGlobalObject("held", object, "st.TestObject");
    // A script type for the object's own class, derived from the one it is held under.
    luaRegisterModule(L(), "st", {+[](lua_State* L) {
                          // Registering under the typeid name of TestObject links the C++ class to
                          // st.TestView, so the next push picks that type though it still names
                          // st.TestObject. The userdata stays the same one.
                          luaRegisterClass(L, "TestView", "st.TestView", "st.TestObject", typeid(TestObject).name(),
                                           nullptr);
                          return 1;
                      }});
    setGlobalObject("again", object, "st.TestObject");
    run("same = rawequal(held, again); isView = tolua.type(again) == 'st.TestView'");
    EXPECT_TRUE(globalBoolean("same"));
    EXPECT_TRUE(globalBoolean("isView"));
    object->release();
}

// A push that fails still leaves exactly one value, nil, on the stack, so a caller counting its
// arguments or results stays right.
TEST_F(ToluaFixTest, NullObjectsAndUnknownTypesPushNil) {
    int top = lua_gettop(L());
    int id = 0;
    EXPECT_EQ(toluafix_pushusertype_stobject(L(), 1, &id, nullptr, "st.TestObject"), -1);
    EXPECT_EQ(lua_gettop(L()), top + 1);
    EXPECT_TRUE(lua_isnil(L(), -1));
    stack->pushObject(nullptr, "st.TestObject");
    EXPECT_EQ(lua_gettop(L()), top + 2);
    EXPECT_TRUE(lua_isnil(L(), -1));

    auto* object = new TestChild();  // not in g_luaType, so the given name is used
    EXPECT_EQ(toluafix_pushusertype_stobject(L(), object->_ID, &object->_luaID, object, "st.NoSuchType"), -1);
    EXPECT_EQ(lua_gettop(L()), top + 3);
    EXPECT_TRUE(lua_isnil(L(), -1));
    // A failed push must not mark the object as held, so its id stays 0.
    EXPECT_EQ(object->_luaID, 0);
    lua_settop(L(), top);
    object->release();
}

// The object is first pushed in a state that is then closed. The push into the fixture's state
// must record it there as well, or the destructor would find no entry and the global would keep a
// dead pointer.
TEST_F(ToluaFixTest, AnObjectThatOutlivedAnEarlierStateIsStillEmptiedInTheNextOne) {
    auto* object = new TestObject();
    LuaStack* first = LuaStack::create();
    registerTestClasses(first->getLuaState());
    first->pushObject(object, "st.TestObject");
    first->clean();
    PoolManager::getInstance()->getCurrentPool()->clear();  // the first state is gone

    setGlobalObject("kept", object, "st.TestObject");
    EXPECT_TRUE(hasEntry(TOLUA_REFID_PTR_MAPPING, object->_luaID));
    object->release();
    run("gone = tolua.isnull(kept)");
    EXPECT_TRUE(globalBoolean("gone"));
}

// The results tell the cases apart: -1 for id 0, which means never pushed, -2 for an id with no
// entry, and 0 for a removal. A second removal of the same id therefore gives -2, and none of them
// may leave values on the stack.
TEST_F(ToluaFixTest, RemovalResults) {
    EXPECT_EQ(toluafix_remove_stobject_by_refid(L(), 0), -1);
    EXPECT_EQ(toluafix_remove_stobject_by_refid(L(), 987654), -2);
    auto* object = new TestObject();
    stack->pushObject(object, "st.TestObject");
    lua_pop(L(), 1);
    int top = lua_gettop(L());
    EXPECT_EQ(toluafix_remove_stobject_by_refid(L(), object->_luaID), 0);
    EXPECT_EQ(toluafix_remove_stobject_by_refid(L(), object->_luaID), -2);
    EXPECT_EQ(lua_gettop(L()), top);
    object->release();
}

// Two references to one function get separate ids, so removing the first leaves the second
// callable. Calling a removed id gives 0, and 0 is also the id returned for a value that is no
// function.
TEST_F(ToluaFixTest, FunctionIdsAreNewForEveryReference) {
    run("function handler() return 5 end");
    int first = refGlobalFunction("handler");
    int second = refGlobalFunction("handler");
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second);
    toluafix_remove_function_by_refid(L(), first);
    EXPECT_EQ(stack->executeFunctionByHandler(second, 0), 5);
    EXPECT_EQ(stack->executeFunctionByHandler(first, 0), 0);
    lua_pushnumber(L(), 1);
    EXPECT_EQ(toluafix_ref_function(L(), -1, 0), 0);
    lua_pop(L(), 1);
}

TEST_F(ToluaFixTest, IsFunctionChecksTheIndexAndTheType) {
    tolua_Error err{};
    lua_pushcfunction(L(), [](lua_State*) { return 0; });
    lua_pushnumber(L(), 1);
    EXPECT_EQ(toluafix_isfunction(L(), -2, "LUA_FUNCTION", 0, &err), 1);
    EXPECT_EQ(toluafix_isfunction(L(), -1, "LUA_FUNCTION", 0, &err), 0);
    // The error keeps the index as it was passed, here -1, and does not turn it into an absolute
    // one.
    EXPECT_EQ(err.index, -1);
    EXPECT_STREQ(err.type, "[not function]");
    // Index 40 lies beyond the top of the stack and counts as no function.
    EXPECT_EQ(toluafix_isfunction(L(), 40, "LUA_FUNCTION", 0, &err), 0);
    lua_pop(L(), 2);
}

// Unlike toluafix references, the bridge gives the same function the same id and raises its count,
// here from 1 to 2. Another function gets its own id, and the count pointer may be null.
TEST_F(ToluaFixTest, BridgeRetainGivesOneIdAndCountsRetains) {
    run("function f() end; function g() end");
    int count = 0;
    lua_getglobal(L(), "f");
    int top = lua_gettop(L());
    int id = LuaBridge::retainLuaFunction(L(), -1, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(LuaBridge::retainLuaFunction(L(), -1, &count), id);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(lua_gettop(L()), top);
    lua_getglobal(L(), "g");
    EXPECT_NE(LuaBridge::retainLuaFunction(L(), -1, nullptr), id);
    lua_pop(L(), 2);
}

}  // namespace
}  // namespace stage::test
