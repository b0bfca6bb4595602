// The deprecated script interface seen from the engine side: the registration in the
// stack start, the matrix functions on the director's stack, the cast's refusals, and
// every deprecated function called with hostile arguments (no crash, no sanitizer
// report; results are not checked there).

#include "LuaChunks.h"

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Touch.h"
#include "stage/scene/Director.h"
#include "stage/scripting/lua-bindings/manual/LuaDeprecated.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

class LuaDeprecatedTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
    }
    void TearDown() override {
        lua_settop(L, 0);
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }

    // Runs chunk; the error text, or "" when it succeeded.
    std::string run(const char* chunk) {
        std::string error;
        // The message is copied into a std::string before the stack is cleared, because Lua may
        // free the text once it is popped. Clearing to 0 also drops whatever the chunk returned,
        // so results have to be passed through globals or checked by asserts inside the chunk.
        if (luaL_dostring(L, chunk) != 0) error = lua_tostring(L, -1);
        lua_settop(L, 0);
        return error;
    }

    // Returns a copy, so a matrix saved before a push is not changed by later stack operations.
    Mat4 modelView() { return Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW); }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

// Nothing is registered here: the names must be present from SetUp alone, which shows that
// starting the engine's stack installs them.
TEST_F(LuaDeprecatedTest, StackStartRegistersEveryDeprecatedName) {
    EXPECT_EQ(run(R"(
        for _, name in ipairs({ "STPoint", "STSize", "STRect", "STArray", "STString" }) do
            assert(type(_G[name]) == "table", name)
        end
        for _, name in ipairs({ "kmGLPushMatrix", "kmGLTranslatef", "kmGLPopMatrix", "kmGLLoadMatrix" }) do
            assert(type(_G[name]) == "function", name)
        end
        assert(type(st.LabelTTF.create) == "function" and type(st.LabelBMFont.create) == "function")
        assert(tolua.type(STString:create("x")) == "STString")
    )"),
              "");
    EXPECT_EQ(g_typeCast["LabelTTF"], "st.LabelTTF");
    EXPECT_EQ(g_typeCast["LabelBMFont"], "st.LabelBMFont");
}

TEST_F(LuaDeprecatedTest, RegistrationsReturnZeroAndNullStateIsLeftAlone) {
    EXPECT_EQ(register_all_stage_manual_deprecated(nullptr), 0);
    // The engine's start has already registered on L, so this is a repeat; it must also leave the
    // stack balanced.
    EXPECT_EQ(register_all_stage_manual_deprecated(L), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaDeprecatedTest, LoadMatrixReadsSixteenElementsAtMost) {
    // kmGLLoadMatrix overwrites the top matrix, so the test works on a pushed one and pops it at
    // the end.
    Director::getInstance()->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // 40 elements: the 16 of a translation by (5, 6), then numbers that must not be read.
    EXPECT_EQ(run(R"(
        local t = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1 }
        for i = 17, 40 do t[i] = 1000 + i end
        kmGLLoadMatrix(t)
    )"),
              "");
    Mat4 expected;
    // Elements 13 and 14 of the Lua table are 5 and 6 and land in m[12] and m[13], the x and y of
    // the translation. Element 17 would be 1017.
    Mat4::createTranslation(5, 6, 0, &expected);
    EXPECT_EQ(modelView(), expected);
    // A short table keeps the identity's other elements.
    EXPECT_EQ(run("kmGLLoadMatrix({ 3 })"), "");
    Mat4 scaled;
    // Only m[0] differs from the identity. The translation by (5, 6) loaded before must be gone,
    // so a load starts from the identity and not from the current top.
    scaled.m[0] = 3;
    EXPECT_EQ(modelView(), scaled);
    // Texts after the 16th element are never looked at, inside they raise.
    EXPECT_EQ(run("local t = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 'x' } kmGLLoadMatrix(t)"), "");
    // Here the text is the second element, within the first 16, so it is read and refused. The
    // next call fails on its argument count instead.
    EXPECT_NE(run("kmGLLoadMatrix({ 1, 'x' })").find("error in function 'kmGLLoadMatrix'."), std::string::npos);
    EXPECT_NE(run("kmGLLoadMatrix({}, 1)").find("error in function 'kmGLLoadMatrix'."), std::string::npos);
    Director::getInstance()->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

TEST_F(LuaDeprecatedTest, PushTranslatePopWorkOnTheModelViewStack) {
    const Mat4 before = modelView();
    EXPECT_EQ(run("kmGLPushMatrix() kmGLTranslatef(1, 2, 3)"), "");
    Mat4 translation;
    Mat4::createTranslation(1, 2, 3, &translation);
    // The translation is multiplied on the right of the current matrix; the reverse order would
    // differ as soon as the matrix before it is not the identity.
    EXPECT_EQ(modelView(), before * translation);
    EXPECT_EQ(run("kmGLPopMatrix()"), "");
    EXPECT_EQ(modelView(), before);
    // Argument counts are exact: two where three are needed and one where none is allowed both
    // raise an error that names the function.
    EXPECT_NE(run("kmGLTranslatef(1, 2)").find("error in function 'kmGLTranslatef'."), std::string::npos);
    EXPECT_NE(run("kmGLPushMatrix(1)").find("error in function 'kmGLPushMatrix'."), std::string::npos);
}

// Over-long data lengths are refused: createWithData never reads past the script's text.
TEST_F(LuaDeprecatedTest, CreateWithDataRefusesLengthsBeyondTheText) {
    const struct {
        const char* call;
        const char* result;  // the text made, or "nil"
    } cases[] = {
        {"STString:createWithData('abcdef', 3)", "abc"},
        {"STString:createWithData('abc', 3)", "abc"},
        {"STString:createWithData('abc', 0)", ""},
        {"STString:createWithData('abc', 4)", "nil"},
        {"STString:createWithData('abc', 2^53)", "nil"},
        {"STString:createWithData('abc', -1)", "nil"},
        {"STString:createWithData('abc', 0/0)", "nil"},
        {"STString:createWithData(nil, 1)", "nil"},
        {"STString:createWithData('', 1)", "nil"},
    };
    // An empty string is true in Lua, so the zero length case yields "" through the and/or
    // expression, and only a nil object yields 'nil'. That keeps an accepted length of 0 apart
    // from a refused one.
    for (const auto& c : cases) {
        std::string chunk = std::string("local s = ") + c.call + " result = s and s:getCString() or 'nil'";
        ASSERT_EQ(run(chunk.c_str()), "") << c.call;
        // The outcome travels through a global because run() clears the stack.
        lua_getglobal(L, "result");
        EXPECT_STREQ(lua_tostring(L, -1), c.result) << c.call;
        lua_settop(L, 0);
    }
}

// Indexes outside the array read as nil and change nothing.
TEST_F(LuaDeprecatedTest, ArrayIndexesOutsideChangeNothing) {
    // With two elements only 0 and 1 are valid for reading, so 2 is the first index outside. The
    // values 2^32 and 2^32 + 1 would turn into 0 and 1 if cut to 32 bits and would then hit real
    // elements. Inserting at 2 is skipped in the loop because it appends, which the lines after
    // the loop check. The rawequal checks also catch a swap that would leave the count at 2.
    EXPECT_EQ(run(R"(
        local a = STArray:create()
        local first, second = st.Node:create(), st.Node:create()
        a:addObject(first) a:addObject(second)
        for _, i in ipairs({ 2, 3, -1, 2^31, 2^32, 2^32 + 1, 2^53, 1/0, -1/0, 0/0 }) do
            assert(a:objectAtIndex(i) == nil, "read " .. i)
            a:removeObjectAtIndex(i) a:fastRemoveObjectAtIndex(i)
            a:exchangeObjectAtIndex(0, i) a:exchangeObjectAtIndex(i, 1)
            a:replaceObjectAtIndex(i, st.Node:create())
            if i ~= 2 then a:insertObject(st.Node:create(), i) end
            assert(a:count() == 2 and rawequal(a:objectAtIndex(0), first) and rawequal(a:objectAtIndex(1), second), i)
        end
        a:insertObject(st.Node:create(), 2)  -- at the end is inside
        assert(a:count() == 3)
        a:removeAllObjects()
        a:removeLastObject()
        assert(a:count() == 0 and a:lastObject() == nil and a:randomObject() == nil)
    )"),
              "");
}

// Refusals are mixed with casts that must succeed, so a cast that returned nil for everything
// would fail too. Casting a sprite to its own type has to give back the very same userdata, and a
// label fetched again through getChildren must still be accepted as a label.
TEST_F(LuaDeprecatedTest, CastRefusesObjectsThatAreNotOfTheType) {
    auto* gone = new Touch();
    object_to_luaval(L, "st.Touch", gone);
    lua_setglobal(L, "destroyed");
    gone->release();  // the userdata is emptied
    EXPECT_EQ(run(R"(
        local node, sprite = st.Node:create(), st.Sprite:create()
        assert(tolua.cast(node, "Sprite") == nil, "downcast of a plain node")
        assert(tolua.cast(node, "STSprite") == nil, "old-name downcast of a plain node")
        assert(tolua.cast(node, "STString") == nil, "a node is no string")
        assert(tolua.cast(io.stdout, "Node") == nil, "a foreign userdata")
        assert(tolua.cast(destroyed, "Touch") == nil, "a destroyed object")
        assert(tolua.cast({}, "Node") == nil and tolua.cast(5, "Node") == nil, "no object")
        assert(tolua.cast(node, {}) == nil and tolua.cast(node, 12) == nil, "no type name")
        assert(tolua.type(tolua.cast(node, "Node")) == "st.Node", "the same type")
        assert(rawequal(tolua.cast(sprite, "STSprite"), sprite), "the same object")
        local label = st.LabelTTF:create("a", "DejaVu Sans", 12)
        local child = st.Node:create()
        child:addChild(label)
        local back = child:getChildren()[1]
        assert(tolua.type(tolua.cast(back, "LabelTTF")) == "st.LabelTTF", "a label")
    )"),
              "");
}

// Every deprecated function with each count up to five of nil, numbers, numeric and
// other texts, tables, functions, foreign and destroyed objects, on every kind of self.
const char* const kHostileScript = R"(
local destroyed = ...
local node = st.Node:create()
local sprite = st.Sprite:create()
local array = STArray:createWithObject(node)
local text = STString:create("12")
local ttf = st.LabelTTF:create("a", "DejaVu Sans", 12)
local bm = st.LabelBMFont:create()
local function pack(...) return { n = select("#", ...), ... } end
local values = pack(nil, 0, -1, 7.5, 2^31, 2^32, -2^63, 2^64, 1/0, 0/0, "12", "-3.5", "x", "", "a\0b",
                 "ST", "STNode", "Sprite", "STArray", "st.Node",
                 {}, {1, 2, 3}, {1, "x"}, {src = 1, dst = "y"}, {x = 1, y = "2", width = {}, r = -1}, function() end,
                 io.stdout, true, false, destroyed, node, sprite, array, text, ttf, bm, STArray, STString, STPoint)
local selves = pack(nil, 5, "s", {}, io.stdout, destroyed, node, sprite, array, text, ttf, bm)
local classes = { "STPoint", "STSize", "STRect", "STArray", "STString" }
local functions = {}
for _, name in ipairs(classes) do
  local class = _G[name]
  functions[#functions + 1] = { name, "call", class, class }
  for key, fn in pairs(class) do
    if type(fn) == "function" and key:sub(1, 2) ~= "__" then functions[#functions + 1] = { name, key, fn, class } end
  end
end
for _, name in ipairs({ "LabelTTF", "LabelBMFont" }) do
  for key, fn in pairs(st[name]) do
    if type(fn) == "function" and key:sub(1, 2) ~= "__" and key ~= "release" and key ~= "retain" and key ~= "autorelease" then
      functions[#functions + 1] = { name, key, fn, st[name] }
    end
  end
end
for _, name in ipairs({ "kmGLPushMatrix", "kmGLTranslatef", "kmGLPopMatrix", "kmGLLoadMatrix" }) do
  functions[#functions + 1] = { "_G", name, _G[name], nil }
end
functions[#functions + 1] = { "tolua", "cast", tolua.cast, nil }
table.sort(functions, function(a, b) return a[1] .. "." .. a[2] < b[1] .. "." .. b[2] end)
local calls = 0
for _, entry in ipairs(functions) do
  calls = calls + callWithHostileArguments(entry[3], selves, entry[4], values, 7)
end
-- Matrix tables longer than 16 and arrays of every length.
local long = {}
for i = 1, 1000 do long[i] = i end
kmGLPushMatrix() kmGLLoadMatrix(long) kmGLPopMatrix()
hostileCalls = calls
hostileFunctions = #functions
)";

// Surviving is the main check; the script's own calls are protected, so Lua errors raised by them
// don't count as failures. Each function gets 13 selves (12 and the class) x 6 argument counts x
// 39 start values, which makes 3042 calls.
TEST_F(LuaDeprecatedTest, EveryDeprecatedFunctionSurvivesHostileArguments) {
    runHostileScript(L, kHostileScript);
    // The script sets this global in its last statement. If it stops early the global is nil,
    // lua_tonumber gives 0 and the check below fails as well.
    lua_getglobal(L, "hostileFunctions");
    // 3 x 4 value constructor entries, 28 + 1 array, 12 + 1 string, the label classes,
    // 4 matrix functions and the cast.
    EXPECT_GE(lua_tonumber(L, -1), 12 + 29 + 13 + 28 + 15 + 4 + 1);
}

}  // namespace
}  // namespace stage::test
