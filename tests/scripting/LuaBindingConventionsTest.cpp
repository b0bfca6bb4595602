/*
 * Binds a small class pair to Lua through the binding helpers and drives it from scripts. Some
 * bindings check their arguments and raise exact messages, while others hand a list of overloads
 * to a dispatcher that returns nothing when no form fits. Before each test the fixture registers
 * the classes and constants in module "st" and publishes one object of each class as the globals
 * "shape" and "circle". The tests then run script lines and read the outcome from Lua globals or
 * from the C++ objects, which both sides share.
 */
#include "ScriptingFixture.h"

#include "stage/scripting/lua-bindings/manual/LuaBindingConventions.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace stage::test {
namespace {

// A small class pair bound the way the engine's bindings are.
class Shape : public Ref {
public:
    int value = 0;
    Vec2 position;
    const char* lastForm = "none";  // which overload of setPosition ran
};

class Circle : public Shape {};

// Checked bindings.
int tolua_Stage_Shape_setValue00(lua_State* L) {
    // The list describes the stack from index 1, where self sits. A mismatch, including a surplus
    // argument, raises a Lua error that leaves the function, so the lines below run only with
    // arguments that fit.
    luaCheckArguments(L, "setValue", {luaArgUserType("st.Shape"), luaArgNumber()});
    // The type check alone is not enough: a userdata whose object is gone still passes it, and is
    // stopped here with the "invalid 'self'" message.
    auto* self = luaCheckedSelf<Shape>(L, "setValue");
    self->value = static_cast<int>(tolua_tonumber(L, 2, 0));
    return 0;
}

int tolua_Stage_Shape_getValue00(lua_State* L) {
    luaCheckArguments(L, "getValue", {luaArgUserType("st.Shape")});
    auto* self = luaCheckedSelf<Shape>(L, "getValue");
    tolua_pushnumber(L, self->value);
    return 1;
}

int tolua_Stage_Shape_sides00(lua_State* L) {
    // This one expects the class table itself as self, so st.Shape:sides(...) works and a call on
    // an instance is refused.
    luaCheckArguments(L, "sides", {luaArgUserTable("st.Shape"), luaArgString(), luaArgFunction()});
    tolua_pushnumber(L, 4);
    return 1;
}

// An overload binding with (Vec2), (number) and (number, number) forms.
int setPositionVec2(lua_State* L, void* self) {
    Vec2 position;
    // Conversion comes before any write, so a form that does not match leaves the object untouched
    // for the next candidate.
    if (!luaval_to_vec2(L, 2, &position)) return kLuaNoMatch;
    static_cast<Shape*>(self)->position = position;
    static_cast<Shape*>(self)->lastForm = "vec2";
    return 0;
}

int setPositionX(lua_State* L, void* self) {
    double x = 0;
    if (!luaval_to_number(L, 2, &x)) return kLuaNoMatch;
    // Only x is written; y keeps its earlier value.
    static_cast<Shape*>(self)->position.x = static_cast<float>(x);
    static_cast<Shape*>(self)->lastForm = "x";
    return 0;
}

int setPositionXY(lua_State* L, void* self) {
    double x = 0;
    double y = 0;
    if (!luaval_to_number(L, 2, &x) || !luaval_to_number(L, 3, &y)) return kLuaNoMatch;
    static_cast<Shape*>(self)->position = Vec2(static_cast<float>(x), static_cast<float>(y));
    static_cast<Shape*>(self)->lastForm = "xy";
    return 0;
}

int lua_stage_Shape_setPosition(lua_State* L) {
    // The counts leave out self. Two forms take one argument, so conversion decides between them:
    // for setPosition(5) the number is no vector, setPositionVec2 reports no match and
    // setPositionX runs.
    return luaCallOverloads(L, true, {{1, setPositionVec2}, {1, setPositionX}, {2, setPositionXY}});
}

int lua_stage_Shape_getPosition(lua_State* L) {
    // The only form takes no arguments, so getPosition(1) finds no candidate and returns no
    // results.
    return luaCallOverloads(L, true, {{0, [](lua_State* L, void* self) {
                                           vec2_to_luaval(L, static_cast<Shape*>(self)->position);
                                           return 1;
                                       }}});
}

int lua_stage_Shape_constructor(lua_State* L) { return luaConstruct<Shape>(L, "st.Shape"); }

// The null pair marks the end of the array, which is passed without a length.
const luaL_Reg kShapeMethods[] = {
    {"setValue", tolua_Stage_Shape_setValue00},
    {"getValue", tolua_Stage_Shape_getValue00},
    {"sides", tolua_Stage_Shape_sides00},
    {"setPosition", lua_stage_Shape_setPosition},
    {"getPosition", lua_stage_Shape_getPosition},
    {"new", lua_stage_Shape_constructor},
    {nullptr, nullptr},
};

const LuaConstant kConstants[] = {{"SHAPE_ANSWER", 42}, {"SHAPE_HALF", 0.5}, {nullptr, 0}};

int registerShape(lua_State* L) {
    luaRegisterClass<Shape>(L, "Shape", "st.Shape", "st.Ref", kShapeMethods);
    return 1;
}

int registerCircle(lua_State* L) {
    // No methods of its own: calls such as circle:setValue(3) are found through the base type
    // st.Shape.
    luaRegisterClass<Circle>(L, "Circle", "st.Circle", "st.Shape", nullptr);
    return 1;
}

int registerConstants(lua_State* L) {
    luaSetConstants(L, kConstants);
    return 1;
}

int registerRef(lua_State* L) {
    luaRegisterClass<Ref>(L, "Ref", "st.Ref", "", nullptr);
    return 1;
}

class LuaBindingConventionsTest : public ScriptingTest {
protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        // Ref, Shape and Circle are registered in that order, each base ahead of the class that
        // names it.
        EXPECT_EQ(luaRegisterModule(L(), "st", {registerRef, registerShape, registerCircle, registerConstants}), 1);
        lua_settop(L(), 0);
        // The test owns the reference that comes with new and gives it back in TearDown.
        shape = new Shape();
        circle = new Circle();
        stack->pushObject(shape, "st.Shape");
        lua_setglobal(L(), "shape");
        // Pushed under its base's name: scripts still see a circle.
        stack->pushObject(circle, "st.Shape");
        lua_setglobal(L(), "circle");
    }
    void TearDown() override {
        // One test releases the shape early and nulls the pointer, hence the check; the circle is
        // alive at this point in each test.
        if (shape) shape->release();
        circle->release();
        ScriptingTest::TearDown();
    }

    // The message the call's error carries, caught with pcall, without the position of
    // the calling script that starts it.
    std::string errorOf(const std::string& call) {
        run("local ok, message = pcall(function() " + call + " end) caught = ok and '<no error>' or message");
        std::string message = globalString("caught");
        const std::string where = "[string \"local ok, message = pcall(function() ";
        if (message.compare(0, where.size(), where) == 0) {
            // Lua shortens long chunk names, so the end of the position is searched for rather
            // than computed from the length of the script.
            size_t end = message.find("\"]:1: ");
            EXPECT_NE(end, std::string::npos) << message;
            // Six is the length of the marker itself: quote, bracket, colon, 1, colon, space.
            if (end != std::string::npos) message.erase(0, end + 6);
        }
        return message;
    }

    Shape* shape = nullptr;
    Circle* circle = nullptr;
};

TEST_F(LuaBindingConventionsTest, CheckedBindingsRaiseTheirExactMessages) {
    struct Case {
        const char* call;
        const char* message;
    };
    // Self counts as argument #1, so the first value written in a colon call is #2. In the dot
    // call st.Shape.setValue(5, 1) the 5 takes the place of self. The message for sides on an
    // instance names st.Shape twice, since an instance and its class table print under the same
    // type name.
    const Case cases[] = {
        {"shape:setValue(1, 2)", "error in function 'setValue'.\n     argument #3 is 'number'; '[no object]' expected.\n"},
        {"shape:setValue('x')", "error in function 'setValue'.\n     argument #2 is 'string'; 'number' expected.\n"},
        {"shape:setValue({})", "error in function 'setValue'.\n     argument #2 is 'table'; 'number' expected.\n"},
        // A missing argument is named as no object (not as the error text).
        {"shape:setValue()", "error in function 'setValue'.\n     argument #2 is '[no object]'; 'number' expected.\n"},
        {"st.Shape.setValue(5, 1)", "error in function 'setValue'.\n     argument #1 is 'number'; 'st.Shape' expected.\n"},
        {"shape:getValue(shape)",
         "error in function 'getValue'.\n     argument #2 is 'st.Shape'; '[no object]' expected.\n"},
        {"st.Shape:sides('a', 5)", "error in function 'sides'.\n     argument #3 is 'number'; '[not function]' expected.\n"},
        {"shape:sides('a', print)", "error in function 'sides'.\n     argument #1 is 'st.Shape'; 'st.Shape' expected.\n"},
        {"shape:setValue(7)", "<no error>"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.call), c.message) << c.call;
    // The value comes from the last row, the only setValue call that passes its checks.
    EXPECT_EQ(shape->value, 7);
    run("n = st.Shape:sides('a', print)");
    EXPECT_EQ(globalNumber("n"), 4);
    // A circle passes the test for its base type.
    run("circle:setValue(3) v = circle:getValue()");
    EXPECT_EQ(globalNumber("v"), 3);
}

TEST_F(LuaBindingConventionsTest, ADestroyedSelfIsAnInvalidSelfOrACallThatDoesNothing) {
    shape->release();  // the script's userdata is emptied
    // Cleared so that TearDown does not release the object a second time.
    shape = nullptr;
    EXPECT_EQ(errorOf("shape:setValue(1)"), "invalid 'self' in function 'setValue'");
    // The overload dispatcher treats a vanished object differently from the checked bindings: the
    // call raises no error and yields zero results, which select('#') counts.
    run("count = select('#', shape:setPosition(1, 2))");
    EXPECT_EQ(globalNumber("count"), 0);
    EXPECT_EQ(errorOf("shape:setPosition(1, 2)"), "<no error>");
}

TEST_F(LuaBindingConventionsTest, OverloadsArePickedByCountThenByConversion) {
    struct Case {
        const char* call;
        const char* form;  // the form that ran, or "none"
        float x, y;
    };
    // The strings '6' and '7' convert to numbers and match, while 'a' and 'b' do not. Three
    // arguments fit no form, whatever their types.
    const Case cases[] = {
        {"shape:setPosition({x = 1, y = 2})", "vec2", 1, 2},
        {"shape:setPosition(3, 4)", "xy", 3, 4},
        {"shape:setPosition(5)", "x", 5, 0},
        {"shape:setPosition('6', '7')", "xy", 6, 7},
        {"shape:setPosition('a', 'b')", "none", 0, 0},
        {"shape:setPosition(true)", "none", 0, 0},
        {"shape:setPosition()", "none", 0, 0},
        {"shape:setPosition(1, 2, 3)", "none", 0, 0},
    };
    for (const Case& c : cases) {
        // Both fields are reset for each row, so "none" proves that no form ran, and y is 0 after
        // setPosition(5) because that form leaves it alone.
        shape->lastForm = "none";
        shape->position = Vec2();
        run(std::string("count = select('#', ") + c.call + ")");
        EXPECT_STREQ(shape->lastForm, c.form) << c.call;
        EXPECT_EQ(shape->position, Vec2(c.x, c.y)) << c.call;
        EXPECT_EQ(globalNumber("count"), 0) << c.call;
    }
    // Calls without a matching form are silent: they add nothing to the recorded script errors.
    EXPECT_TRUE(errors().empty());
    run("shape:setPosition(8, 9) p = shape:getPosition() px, py = p.x, p.y extra = select('#', shape:getPosition(1))");
    EXPECT_EQ(globalNumber("px"), 8);
    EXPECT_EQ(globalNumber("py"), 9);
    EXPECT_EQ(globalNumber("extra"), 0);
}

TEST_F(LuaBindingConventionsTest, RegistrationFillsBothMapsAndSubclassesKeepTheirMetatable) {
    // The two maps lead to the same script type name from different keys: g_luaType from the C++
    // typeid name, g_typeCast from the plain class name.
    EXPECT_EQ(g_luaType[typeid(Shape).name()], "st.Shape");
    EXPECT_EQ(g_luaType[typeid(Circle).name()], "st.Circle");
    EXPECT_EQ(g_typeCast["Circle"], "st.Circle");
    EXPECT_EQ(g_typeCast["Ref"], "st.Ref");

    lua_settop(L(), 0);
    lua_getglobal(L(), "circle");
    ASSERT_TRUE(lua_getmetatable(L(), 1));
    luaL_getmetatable(L(), "st.Circle");
    // The object was pushed as st.Shape, yet its metatable (-2) must be the very table registered
    // for st.Circle (-1), so this compares identity, not contents.
    EXPECT_TRUE(lua_rawequal(L(), -1, -2));
    lua_settop(L(), 0);

    run("made = st.Shape:new() made:setValue(11) madeValue = made:getValue() "
        "isShape = tolua.type(made) == 'st.Shape' answer = st.SHAPE_ANSWER half = st.SHAPE_HALF");
    EXPECT_EQ(globalNumber("madeValue"), 11);
    EXPECT_TRUE(globalBoolean("isShape"));
    EXPECT_EQ(globalNumber("answer"), 42);
    EXPECT_EQ(globalNumber("half"), 0.5);
}

TEST_F(LuaBindingConventionsTest, ANewStackStartsWithEmptyTypeMaps) {
    // Without entries to begin with, the zero counts below would prove nothing.
    ASSERT_FALSE(g_luaType.empty());
    ASSERT_FALSE(g_typeCast.empty());
    // The maps are global, so creating a second stack also wipes what the fixture registered for
    // the first one.
    LuaStack* other = LuaStack::create();
    other->retain();
    EXPECT_EQ(g_luaType.count(typeid(Shape).name()), 0u);
    EXPECT_EQ(g_typeCast.count("Shape"), 0u);
    other->release();
}

int replacedGetValue(lua_State* L) {
    lua_pushstring(L, "replaced");
    return 1;
}

TEST_F(LuaBindingConventionsTest, OverridesReplaceFunctionsForTheClassAndItsSubclasses) {
    // getValue replaces an existing method, whereas "extra" is new to the class and is simply
    // added.
    const luaL_Reg overrides[] = {{"getValue", replacedGetValue}, {"extra", replacedGetValue}, {nullptr, nullptr}};
    EXPECT_TRUE(luaOverrideFunctions(L(), "st.Shape", overrides));
    // An unregistered type name is reported by the return value, and the stack stays balanced in
    // both outcomes.
    EXPECT_FALSE(luaOverrideFunctions(L(), "st.NoSuchType", overrides));
    EXPECT_EQ(lua_gettop(L()), 0);
    // Both objects were pushed before the override, so existing objects pick it up too, and the
    // circle gets it through its base.
    run("a = shape:getValue() b = circle:getValue() c = shape:extra()");
    EXPECT_EQ(globalString("a"), "replaced");
    EXPECT_EQ(globalString("b"), "replaced");
    EXPECT_EQ(globalString("c"), "replaced");
}

}  // namespace
}  // namespace stage::test
