/*
 * Checks LuaValue, the tagged value that C++ pushes to Lua, from two sides. The pushing tests put
 * values on a real Lua stack and compare them as text made by luaValueText, so one string covers a
 * whole nested table. The others stay in C++ and look at copying, at the references held on engine
 * objects and at what an accessor gives for another kind. Objects made with new belong to the
 * test, which releases its own reference last, after the values and stack slots are done with.
 */
#include "LuaValueText.h"
#include "ScriptingFixture.h"

#include "stage/scripting/lua-bindings/manual/LuaValue.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

class LuaValueTest : public ScriptingTest {
protected:
    // Emptying the stack first makes the pushed value index 1 and lets the count check prove that
    // one push leaves exactly one slot, even for nil.
    std::string pushedText(const LuaValue& value) {
        lua_settop(L(), 0);
        stack->pushLuaValue(value);
        EXPECT_EQ(lua_gettop(L()), 1);
        std::string text = luaValueText(L(), 1);
        lua_settop(L(), 0);
        return text;
    }
};

TEST_F(LuaValueTest, EveryKindPushesItsLuaValue) {
    LuaValueArray array{LuaValue::stringValue(""), LuaValue::intValue(2)};
    LuaValueDict dict{{"b", LuaValue::booleanValue(false)}, {"list", LuaValue::arrayValue(array)}};
    struct Case {
        LuaValue value;
        std::string expected;
    };
    // A null C string pushes the same empty text as "", and a default LuaValue pushes 0, not nil.
    // The text with a zero byte is built with explicit lengths: 3 bytes in, 5 expected once the
    // two quotes are added.
    const Case cases[] = {
        {LuaValue::intValue(-3), "-3"},
        {LuaValue::floatValue(0.5f), "0.5"},
        {LuaValue::booleanValue(true), "true"},
        {LuaValue::stringValue("text"), "'text'"},
        {LuaValue::stringValue(static_cast<const char*>(nullptr)), "''"},
        {LuaValue::stringValue(std::string("a\0b", 3)), std::string("'a\0b'", 5)},
        {LuaValue::arrayValue({LuaValue::stringValue("")}), "{[1]=''}"},
        {LuaValue::dictValue(dict), "{b=false,list={[1]='',[2]=2}}"},
        {LuaValue::ccobjectValue(nullptr, "st.TestObject"), "nil"},
        {LuaValue(), "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pushedText(c.value), c.expected);
    }
    lua_settop(L(), 0);
    // Both containers stay on the stack together, so the dictionary is index 1 and the array index
    // 2.
    stack->pushLuaValueDict(dict);
    stack->pushLuaValueArray(array);
    EXPECT_EQ(luaValueText(L(), 1), "{b=false,list={[1]='',[2]=2}}");
    EXPECT_EQ(luaValueText(L(), 2), "{[1]='',[2]=2}");
    lua_settop(L(), 0);
}

TEST_F(LuaValueTest, ObjectsArePushedUnderTheirTypeAndJoinTheIdentityTables) {
    auto* object = new TestObject();
    LuaValue value = LuaValue::ccobjectValue(object, "st.TestObject");
    lua_settop(L(), 0);
    stack->pushLuaValue(value);
    stack->pushObject(object, "st.TestObject");
    ASSERT_TRUE(lua_isuserdata(L(), 1));
    EXPECT_TRUE(lua_rawequal(L(), 1, 2));  // one userdata per object
    // Pops the second push and names it for the script; the first stays in slot 1 until the stack
    // is cleared.
    lua_setglobal(L(), "obj");
    run("result = obj:getValue()");
    EXPECT_EQ(globalNumber("result"), 7);
    lua_settop(L(), 0);
    object->release();
}

TEST_F(LuaValueTest, CopiesAreDeep) {
    LuaValue* source = new LuaValue(LuaValue::stringValue("kept"));
    LuaValue copy(*source);
    LuaValue assigned;
    assigned = *source;
    // The source goes before the reads, so a copy that shared its storage would be caught here.
    delete source;
    EXPECT_EQ(copy.stringValue(), "kept");
    EXPECT_EQ(assigned.stringValue(), "kept");

    LuaValueDict dict{{"list", LuaValue::arrayValue({LuaValue::stringValue("deep")})}};
    auto* dictSource = new LuaValue(LuaValue::dictValue(dict));
    LuaValue dictCopy;
    dictCopy.copy(*dictSource);
    // Different addresses show that copy() built a dictionary of its own.
    EXPECT_NE(&dictCopy.dictValue(), &dictSource->dictValue());
    delete dictSource;
    EXPECT_EQ(dictCopy.dictValue().at("list").arrayValue().front().stringValue(), "deep");

    // A value assigned from an element of its own container.
    LuaValue nested = LuaValue::arrayValue({LuaValue::stringValue("inner")});
    // The right side lives inside the array that this assignment replaces, so the assignment must
    // secure the element before it frees the old contents.
    nested = nested.arrayValue().front();
    EXPECT_EQ(nested.getType(), LuaValueType::STRING);
    EXPECT_EQ(nested.stringValue(), "inner");
    nested = nested;
    EXPECT_EQ(nested.stringValue(), "inner");
}

TEST_F(LuaValueTest, EachObjectValueHoldsOneReference) {
    auto* object = new TestObject();
    EXPECT_EQ(object->getReferenceCount(), 1u);
    {
        LuaValue first = LuaValue::ccobjectValue(object, "st.TestObject");
        EXPECT_EQ(object->getReferenceCount(), 2u);
        {
            LuaValue second(first);
            EXPECT_EQ(object->getReferenceCount(), 3u);
            EXPECT_EQ(second.getObjectTypename(), "st.TestObject");
            EXPECT_EQ(second.ccobjectValue(), object);
            // The initializer list copies both values and the container copies them again; the
            // list is gone at the end of the statement, leaving 3 + 2 = 5 references.
            LuaValueArray array{second, first};
            EXPECT_EQ(object->getReferenceCount(), 5u);
        }
        EXPECT_EQ(object->getReferenceCount(), 2u);
        // Changing the kind gives the object reference back at once, without waiting for the value
        // to be destroyed.
        first = LuaValue::intValue(1);
        EXPECT_EQ(object->getReferenceCount(), 1u);
    }
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
}

TEST_F(LuaValueTest, AccessorsOfOtherKindsAreEmpty) {
    LuaValue number = LuaValue::intValue(4);
    EXPECT_EQ(number.intValue(), 4);
    EXPECT_EQ(number.floatValue(), 0);
    EXPECT_EQ(number.stringValue(), "");
    EXPECT_TRUE(number.dictValue().empty());
    EXPECT_TRUE(number.arrayValue().empty());
    EXPECT_EQ(number.ccobjectValue(), nullptr);
    EXPECT_EQ(number.getObjectTypename(), "");
}

}  // namespace
}  // namespace stage::test
