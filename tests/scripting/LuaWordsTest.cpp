// The argument and result words of the generated wrappers: what each accepts, refuses
// and hands to the engine, and what each result pushes.

#include "stage/scene/Node.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <functional>

namespace stage::test {
namespace {

namespace lw = stage::lua_words;

// Gives each test a fresh Lua state with the standard libraries and no engine bindings. Argument
// tests go through push and check, which read a script value into a word; result tests go through
// pushed, which turns what a C++ push left into text.
class LuaWords : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override { lua_close(L); }

    // Pushes the value of a script expression and returns its position.
    int push(const std::string& expression) {
        // The value stays on the stack because the words read it by position. On an empty stack
        // the returned position is 1.
        std::string code = "return " + expression;
        EXPECT_EQ(luaL_loadstring(L, code.c_str()), 0) << expression;
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0) << expression;
        return lua_gettop(L);
    }

    // The text of the value a push leaves, read back by a script.
    std::string pushed(const std::function<void()>& push) {
        // The parameter hides the fixture's own push, so this runs the caller's function. Its
        // value is then taken off the stack into the global v, where the script can reach it.
        push();
        lua_setglobal(L, "v");
        // Tables become text with their keys sorted as strings, since pairs has no fixed order. A
        // key that was a number is turned back with tonumber for the lookup.
        luaL_dostring(L,
                      "local function show(x) if type(x) ~= 'table' then return tostring(x) end "
                      "local keys = {} for k in pairs(x) do keys[#keys + 1] = tostring(k) end table.sort(keys) "
                      "local out = {} for _, k in ipairs(keys) do out[#out + 1] = k .. '=' .. show(x[k] or x[tonumber(k)]) end "
                      "return '{' .. table.concat(out, ',') .. '}' end return show(v)");
        // The explicit length keeps zero bytes, and the text is copied before the stack is cleared
        // because Lua may then collect the string.
        size_t length = 0;
        const char* bytes = lua_tolstring(L, -1, &length);
        std::string text(bytes, length);
        lua_settop(L, 0);
        return text;
    }

    // Each row holds a script expression, whether the word accepts it and the value the engine
    // would receive. In a refused row the last field only fills the tuple and is not compared.
    // Every row gets a new word, so nothing read earlier can carry over.
    template <class Word, class Value>
    void check(const std::vector<std::tuple<std::string, bool, Value>>& cases,
               const std::function<Value(Word&)>& received) {
        for (const auto& [expression, accepted, expected] : cases) {
            Word word;
            const int lo = push(expression);
            EXPECT_EQ(word.read(L, lo), accepted) << expression;
            if (accepted) {
                EXPECT_EQ(received(word), expected) << expression;
            }
            lua_settop(L, 0);
        }
    }

    lua_State* L = nullptr;
};

// High is the lowest 32-bit value, so a sign lost on the way to or from Lua would show.
enum class Kind : int32_t { Low = 1, High = INT32_MIN };
Kind takesKind(Kind k) { return k; }
uint8_t takesByte(uint8_t b) { return b; }
float takesFloat(float f) { return f; }
std::string takesText(const std::string& s) { return s; }
size_t takesCText(const char* s) { return strlen(s); }
bool takesCallback(const std::function<void()>& f) { return static_cast<bool>(f); }

TEST_F(LuaWords, Integers) {
    // Fractions are cut toward zero (-3.9 gives -3), numbers out of range stop at the nearest
    // limit (2^31 gives INT32_MAX) and NaN gives 0. Text is accepted only if it reads as a number;
    // booleans are refused.
    check<lw::Int, int>({{"12", true, 12}, {"'12'", true, 12}, {"3.9", true, 3}, {"-3.9", true, -3},
                         {"2^31", true, INT32_MAX}, {"-1e300", true, INT32_MIN}, {"0/0", true, 0},
                         {"nil", false, 0}, {"'x'", false, 0}, {"{}", false, 0},
                         {"true", false, 0}},
                        [](lw::Int& w) -> int { return w.get(); });
    // An enumeration comes back as the signed number it was pushed as.
    check<lw::Int, Kind>({{"1", true, Kind::Low}, {"-2147483648", true, Kind::High}},
                         [](lw::Int& w) { return takesKind(w.get()); });
    // Both ends are clamped, not wrapped: 2^32 gives 4294967295 and -1 gives 0.
    check<lw::Uint, unsigned>({{"4294967295", true, 4294967295u}, {"2^32", true, 4294967295u}, {"-1", true, 0u},
                               {"'7'", true, 7u},
                               {"nil", false, 0u}},
                              [](lw::Uint& w) -> unsigned { return w.get(); });
    // An opacity byte: the low 8 bits of the low 16.
    check<lw::Ushort, int>({{"256", true, 0}, {"-1", true, 255}, {"127.9", true, 127}, {"65537", true, 1},
                            {"{}", false, 0}},
                           [](lw::Ushort& w) -> int { return takesByte(w.get()); });
    // 2^40 does not fit in 32 bits, so this row fails if the word narrows the number on its way.
    check<lw::Ssize, ssize_t>({{"2^40", true, ssize_t(1) << 40}, {"-5.5", true, -5}, {"'x'", false, 0}},
                              [](lw::Ssize& w) -> ssize_t { return w.get(); });
}

TEST_F(LuaWords, NumbersBooleansAndTexts) {
    check<lw::Number, float>({{"0.1", true, 0.1f}, {"'2.5'", true, 2.5f}, {"nil", false, 0.0f}, {"'x'", false, 0.0f}},
                             [](lw::Number& w) { return takesFloat(w.get()); });
    // Nil counts as false, but numbers and the text 'true' are refused: unlike in a Lua condition,
    // 0 and 1 do not stand for booleans.
    check<lw::Bool, bool>({{"true", true, true}, {"false", true, false}, {"nil", true, false}, {"0", false, false},
                           {"1", false, false}, {"'true'", false, false}},
                          [](lw::Bool& w) { return w.get(); });
    // Texts reach std::string and C-string parameters alike, cut at the first zero byte.
    check<lw::String, std::string>({{"'abc'", true, "abc"}, {"12", true, "12"}, {"nil", true, ""},
                                    {"'ab\\0cd'", true, "ab"}, {"'\\0x'", true, ""}, {"{}", false, ""},
                                    {"true", false, ""}},
                                   [](lw::String& w) { return takesText(w.get()); });
    // The same word also converts to a C string, and strlen stops at the zero byte: 2 of the 5
    // bytes.
    check<lw::String, size_t>({{"'abcd'", true, 4u}, {"'ab\\0cd'", true, 2u}},
                              [](lw::String& w) { return takesCText(w.get()); });
    // Unlike String, this word hands over all 5 bytes. The doubled backslash in C++ reaches Lua as
    // an escape, which Lua turns into the zero byte.
    check<lw::Bytes, std::string>({{"'ab\\0cd'", true, std::string("ab\0cd", 5)}, {"7", true, "7"}, {"{}", false, ""}},
                                  [](lw::Bytes& w) { return takesText(w.get()); });
}

TEST_F(LuaWords, Tables) {
    // A missing field reads as 0 and numeric text is accepted, but a value that is not a table
    // fails.
    check<lw::Vec2, stage::Vec2>({{"{x = 1}", true, stage::Vec2(1, 0)}, {"{x = '2', y = 3}", true, stage::Vec2(2, 3)},
                                  {"5", false, {}}, {"nil", false, {}}},
                                 [](lw::Vec2& w) { return w.get(); });
    check<lw::Size, stage::Vec2>({{"{width = 4, height = 5}", true, stage::Vec2(4, 5)}, {"'x'", false, {}}},
                                 [](lw::Size& w) { return stage::Vec2(w.get().width, w.get().height); });
    // The rectangle is flattened to x, y, width, height so that one comparison covers all four
    // fields.
    check<lw::Rect, stage::Vec4>({{"{x = 1, y = 2, width = 3, height = 4}", true, stage::Vec4(1, 2, 3, 4)}},
                                 [](lw::Rect& w) {
                                     const auto& r = w.get();
                                     return stage::Vec4(r.origin.x, r.origin.y, r.size.width, r.size.height);
                                 });
    // Channels keep their low 8 bits after the fraction is dropped: 256 gives 0, -1 gives 255 and
    // 7.9 gives 7.
    check<lw::Color3B, stage::Color3B>({{"{r = 256, g = -1, b = 7.9}", true, stage::Color3B(0, 255, 7)}},
                                       [](lw::Color3B& w) { return w.get(); });
    // Adds two diagonal elements and takes away 1. An empty table gives 1 + 1 - 1 = 1, as the
    // identity does; {2} replaces only the first, so 2 + 1 - 1 = 2. Missing elements thus keep
    // their identity values instead of becoming 0.
    check<lw::Mat4, float>({{"{}", true, 1.0f}, {"{2}", true, 2.0f}, {"nil", false, 0.0f}},
                           [](lw::Mat4& w) { return w.get().m[0] + w.get().m[5] - 1.0f; });
    // Of the five elements three arrive: unsuitable ones are left out without failing the whole
    // table.
    check<lw::StringVector, size_t>({{"{'a', 1, true, {}, 'b'}", true, 3u}, {"'a'", false, 0u}},
                                    [](lw::StringVector& w) { return w.get().size(); });
    check<lw::ValueMap, size_t>({{"{a = 1, b = 'x'}", true, 2u}, {"3", false, 0u}},
                                [](lw::ValueMap& w) { return w.get().size(); });
    // A blend function is two numbers by name; a string or a missing field fails the form.
    check<lw::BlendFunc, stage::Vec2>({{"{src = 1, dst = 771}", true, stage::Vec2(1, 771)},
                                       {"{src = 0, dst = 0, extra = 'x'}", true, stage::Vec2(0, 0)},
                                       {"{src = '1', dst = 771}", false, {}}, {"{src = 1}", false, {}},
                                       {"{1, 771}", false, {}}, {"'x'", false, {}}, {"nil", false, {}}},
                                      [](lw::BlendFunc& w) { return stage::Vec2(w.get().src, w.get().dst); });
}

// Overloads one word reaches equally (an int to an enumeration and to a bool): the row
// names the parameter type and the wrapper casts to it.
int overloaded(Kind) { return 1; }
int overloaded(bool) { return 2; }

TEST_F(LuaWords, AParameterTypeChoosesAmongOverloads) {
    lw::Int word;
    // The assertion ends the test on a failed read, since the word would then hold nothing
    // meaningful to convert.
    ASSERT_TRUE(word.read(L, push("1")));
    EXPECT_EQ(overloaded(static_cast<Kind>(word.get())), 1);
    EXPECT_EQ(overloaded(static_cast<bool>(word.get())), 2);
}

TEST_F(LuaWords, CallbacksAndUnreadValuesTakeAnything) {
    for (const char* expression : {"nil", "5", "function() end", "{}"}) {
        // Reading succeeds whatever the script passes, so a call is not refused because of this
        // argument, yet the engine gets no function to call.
        lw::Callback word;
        EXPECT_TRUE(word.read(L, push(expression))) << expression;
        EXPECT_FALSE(takesCallback(word.get())) << expression;  // always an empty callback
        lua_settop(L, 0);
    }
}

TEST_F(LuaWords, ResultsPushOneValueEach) {
    // The enumeration goes out as its signed number, the form that the Int word reads back.
    EXPECT_EQ(pushed([&] { lw::pushNumber(L, Kind::High); }), "-2147483648");
    // A byte must arrive as the number 255, not as a character.
    EXPECT_EQ(pushed([&] { lw::pushNumber(L, uint8_t{255}); }), "255");
    // A Lua number holds 2^40 exactly, so all its digits can be compared.
    EXPECT_EQ(pushed([&] { lw::pushNumber(L, ssize_t(1) << 40); }), "1099511627776");
    EXPECT_EQ(pushed([&] { lw::pushBool(L, true); }), "true");
    EXPECT_EQ(pushed([&] { lw::pushString(L, std::string("a\0b", 3)); }), std::string("a\0b", 3));
    EXPECT_EQ(pushed([&] { lw::pushString(L, "abc"); }), "abc");
    EXPECT_EQ(pushed([&] { vec2_to_luaval(L, stage::Vec2(1, 2)); }), "{x=1,y=2}");
    EXPECT_EQ(pushed([&] { size_to_luaval(L, stage::Size(3, 4)); }), "{height=4,width=3}");
    EXPECT_EQ(pushed([&] { color3b_to_luaval(L, stage::Color3B(1, 2, 3)); }), "{b=3,g=2,r=1}");
    // The type is named because a null pointer gives the template nothing to deduce it from.
    EXPECT_EQ(pushed([&] { object_to_luaval<Node>(L, "st.Node", nullptr); }), "nil");
}

// A C function without the interned names of a generated wrapper pushes the same value
// tables (the pushes read the names from the running C function's upvalues).
TEST_F(LuaWords, ValueTablesFromAFunctionWithoutInternedNames) {
    // lua_pushcfunction takes a plain function pointer, so the lambda below cannot capture
    // anything. This static carries the wanted push to it instead.
    static const std::function<void(lua_State*)>* current = nullptr;
    const auto inFunction = [&](const std::function<void(lua_State*)>& push) {
        // The pointer refers to the caller's function object, which lives only until inFunction
        // returns. That is long enough, as lua_call runs it before then, and each use sets the
        // pointer anew.
        current = &push;
        lua_pushcfunction(L, [](lua_State* state) {
            (*current)(state);
            return 1;
        });
        // The one result stays on the stack, where pushed picks it up.
        lua_call(L, 0, 1);
    };
    EXPECT_EQ(pushed([&] { inFunction([](lua_State* s) { lw::pushVec2(s, stage::Vec2(1, 2)); }); }), "{x=1,y=2}");
    EXPECT_EQ(pushed([&] { inFunction([](lua_State* s) { lw::pushVec3(s, stage::Vec3(1, 2, 3)); }); }),
              "{x=1,y=2,z=3}");
    EXPECT_EQ(pushed([&] { inFunction([](lua_State* s) { lw::pushSize(s, stage::Size(3, 4)); }); }),
              "{height=4,width=3}");
    EXPECT_EQ(pushed([&] { inFunction([](lua_State* s) { lw::pushRect(s, stage::Rect(1, 2, 3, 4)); }); }),
              "{height=4,width=3,x=1,y=2}");
    EXPECT_EQ(pushed([&] { inFunction([](lua_State* s) { lw::pushColor3B(s, stage::Color3B(1, 2, 3)); }); }),
              "{b=3,g=2,r=1}");
    EXPECT_EQ(pushed([&] { inFunction([](lua_State* s) { lw::pushColor4B(s, stage::Color4B(1, 2, 3, 4)); }); }),
              "{a=4,b=3,g=2,r=1}");
    // The fractions are exact in binary, so float and Lua number print alike.
    EXPECT_EQ(pushed([&] { inFunction([](lua_State* s) { lw::pushColor4F(s, stage::Color4F(0.5f, 0, 1, 0.25f)); }); }),
              "{a=0.25,b=1,g=0,r=0.5}");
}

}  // namespace
}  // namespace stage::test
