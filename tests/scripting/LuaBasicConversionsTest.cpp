/*
 * Checks the conversions from Lua values to C++ ones: numbers, texts, structures with named
 * fields, font settings, matrices, arrays, variant values and object pointers. Most cases are rows
 * of a table that pair a Lua expression with the expected result. They go through convert, which
 * evaluates the expression at stack position 2, calls the conversion there and demands that the
 * stack stays as it was. Outputs are often preset to unlikely values, so that a field that was
 * written can be told from one left alone. The last test crosses many conversions with many kinds
 * of value for the sake of the stack check.
 */
#include "LuaValueText.h"
#include "ScriptingFixture.h"

#include "stage/physics/PhysicsMaterial.h"
#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <cfloat>
#include <climits>
#include <cstring>
#include <functional>

namespace stage::test {
namespace {

// Conversions from script values. Each case pushes a Lua expression, converts it at its
// absolute position and checks that the stack is as it was.
class LuaConversionTest : public ScriptingTest {
public:
    // Pushes the expression below a marker value, runs convert on its position and
    // checks the stack; returns convert's result.
    bool convert(const std::string& expression, const std::function<bool(lua_State*, int)>& convertAt) {
        // Clears what an earlier case may have left. The marker then puts the value at position 2,
        // so a conversion that looked at position 1 by mistake would find a text instead.
        lua_settop(L(), 0);
        lua_pushliteral(L(), "marker");
        pushLuaExpression(L(), expression);
        // lua_tolstring turns a number on the stack into a string in place, so the value is
        // described before the call and compared with its description after it.
        const std::string before = luaValueText(L(), 2);
        bool ok = convertAt(L(), 2);
        // The checks are EXPECT and not ASSERT because a fatal assertion returns without a value,
        // which a function returning bool does not allow. The stack is emptied below even when
        // they fail.
        EXPECT_EQ(lua_gettop(L()), 2) << expression;
        EXPECT_EQ(luaValueText(L(), 2), before) << expression << ": the value was changed on the stack";
        lua_settop(L(), 0);
        return ok;
    }
};

// One row for checkScalars. In rows with ok false, expected is a filler that is not compared.
template <class T>
struct ScalarCase {
    const char* expression;
    bool ok;
    T expected;
};

// Presets the output to untouched before each call. A success must store the expected value and a
// failure must leave the preset: "{}" read as a 16-bit number must leave 77, although its row
// lists 0. A missing store shows only in rows whose expected value differs from untouched, so pick
// a preset that is not among the results.
template <class T>
void checkScalars(LuaConversionTest& test, const std::vector<ScalarCase<T>>& cases,
                  bool (*function)(lua_State*, int, T*), T untouched) {
    for (const auto& c : cases) {
        T out = untouched;
        bool ok = test.convert(c.expression, [&](lua_State* L, int lo) { return function(L, lo, &out); });
        EXPECT_EQ(ok, c.ok) << c.expression;
        EXPECT_EQ(out, c.ok ? c.expected : untouched) << c.expression;
    }
}

TEST_F(LuaConversionTest, IntegersTruncate) {
    // The fraction is cut towards zero, so -3.9 gives -3 and not -4. Strings count when Lua itself
    // can read them as numbers, which includes hexadecimal digits and surrounding blanks. Booleans
    // and nil are refused, not read as 0 or 1.
    checkScalars<int>(*this,
                      {{"3.9", true, 3},
                       {"-3.9", true, -3},
                       {"'12'", true, 12},
                       {"' 0x10 '", true, 16},
                       {"'abc'", false, 0},
                       {"nil", false, 0},
                       {"true", false, 0},
                       {"{}", false, 0},
                       {"print", false, 0}},
                      luaval_to_int32, -77);
    checkScalars<unsigned int>(*this, {{"3.7", true, 3u}, {"4294967295", true, UINT_MAX}, {"'x'", false, 0u}},
                               luaval_to_uint32, 77u);
    // The 16-bit target wraps instead of clamping: 70000 - 65536 = 4464, and 65536.9 is first cut
    // to 65536, whose low 16 bits are 0. T is named in these calls because deduction would get int
    // from the plain 77 and another type from the function.
    checkScalars<unsigned short>(*this, {{"70000", true, 4464}, {"65536.9", true, 0}, {"{}", false, 0}},
                                 luaval_to_uint16, 77);
    // These rows need a 64-bit long, since 1L << 62 would shift past the end of a 32-bit one. 2^62
    // fits and comes through exactly, while 2^70 and -2^70 clamp to the limits.
    checkScalars<long>(*this,
                       {{"2^62", true, 1L << 62},
                        {"-7.9", true, -7},
                        {"2^70", true, LONG_MAX},
                        {"-2^70", true, LONG_MIN},
                        {"0/0", true, 0},
                        {"false", false, 0}},
                       luaval_to_long, 77);
    checkScalars<ssize_t>(*this, {{"-2^70", true, LONG_MIN}, {"'5'", true, 5}, {"nil", false, 0}}, luaval_to_ssize,
                          77);
    checkScalars<double>(*this, {{"1.5", true, 1.5}, {"'-2.25'", true, -2.25}, {"{}", false, 0}, {"nil", false, 0}},
                         luaval_to_number, 77);
}

// Numbers beyond the targets' ranges: 32-bit and 64-bit targets clamp the integer part
// to their limits, NaN reads as 0, and 16-bit targets keep the low bits.
TEST_F(LuaConversionTest, NumbersBeyondTheRangeClamp) {
    // One expression with its result for each target width. The int64 column serves both
    // luaval_to_long and luaval_to_ssize.
    struct Case {
        const char* expression;
        int int32;
        unsigned int uint32;
        unsigned short uint16;
        long int64;
    };
    // The uint16 column holds the low 16 bits of the int64 column. 1e10 ends in 0xE400 = 58368,
    // and -1e10 gives 65536 - 58368 = 7168. 2^70 clamps to LONG_MAX first, whose low bits are all
    // ones, hence 65535, while LONG_MIN ends in zeros, hence 0. The rows half a unit from a limit
    // show that the fraction is cut before the range is judged: -2^31 - 0.5 is still -2147483648.
    // NaN is tried with both signs.
    const Case cases[] = {
        {"1e10", INT_MAX, UINT_MAX, 58368, 10000000000L},  // 1e10 = 0x2540BE400
        {"'1e10'", INT_MAX, UINT_MAX, 58368, 10000000000L},
        {"-1e10", INT_MIN, 0u, 7168, -10000000000L},
        {"-1", -1, 0u, 65535, -1L},
        {"-0.5", 0, 0u, 0, 0L},
        {"2^31", INT_MAX, 2147483648u, 0, 2147483648L},
        {"2^31 - 0.5", INT_MAX, 2147483647u, 65535, 2147483647L},
        {"-2^31", INT_MIN, 0u, 0, -2147483648L},
        {"-2^31 - 0.5", INT_MIN, 0u, 0, -2147483648L},
        {"-2^31 - 1", INT_MIN, 0u, 65535, -2147483649L},
        {"2^32", INT_MAX, UINT_MAX, 0, 4294967296L},
        {"2^32 - 0.5", INT_MAX, UINT_MAX, 65535, 4294967295L},
        {"2^40 + 5", INT_MAX, UINT_MAX, 5, 1099511627781L},
        {"2^70", INT_MAX, UINT_MAX, 65535, LONG_MAX},
        {"-1e300", INT_MIN, 0u, 0, LONG_MIN},
        {"1/0", INT_MAX, UINT_MAX, 65535, LONG_MAX},
        {"-1/0", INT_MIN, 0u, 0, LONG_MIN},
        {"0/0", 0, 0u, 0, 0L},
        {"-(0/0)", 0, 0u, 0, 0L},
    };
    for (const Case& c : cases) {
        // The presets 77 and -77 occur nowhere in the table, so a conversion that reports success
        // without storing anything is caught.
        int i = -77;
        unsigned int u = 77;
        unsigned short h = 77;
        long l = 77;
        ssize_t z = 77;
        // Each call evaluates the expression afresh, because convert empties the stack when it is
        // done.
        EXPECT_TRUE(convert(c.expression, [&](lua_State* L, int lo) { return luaval_to_int32(L, lo, &i); }));
        EXPECT_TRUE(convert(c.expression, [&](lua_State* L, int lo) { return luaval_to_uint32(L, lo, &u); }));
        EXPECT_TRUE(convert(c.expression, [&](lua_State* L, int lo) { return luaval_to_uint16(L, lo, &h); }));
        EXPECT_TRUE(convert(c.expression, [&](lua_State* L, int lo) { return luaval_to_long(L, lo, &l); }));
        EXPECT_TRUE(convert(c.expression, [&](lua_State* L, int lo) { return luaval_to_ssize(L, lo, &z); }));
        EXPECT_EQ(i, c.int32) << c.expression;
        EXPECT_EQ(u, c.uint32) << c.expression;
        EXPECT_EQ(h, c.uint16) << c.expression;
        EXPECT_EQ(l, c.int64) << c.expression;
        EXPECT_EQ(z, c.int64) << c.expression;
    }
    // Integer fields inside tables follow the same rule.
    std::vector<int> ints;
    // NaN is a number to Lua, so it takes its place in the list as 0 and is not skipped.
    ASSERT_TRUE(convert("{1e10, -1e10, 1/0, -1/0, 0/0}",
                        [&](lua_State* L, int lo) { return luaval_to_std_vector_int(L, lo, &ints); }));
    EXPECT_EQ(ints, (std::vector<int>{INT_MAX, INT_MIN, INT_MAX, INT_MIN, 0}));
    FontDefinition font;
    ASSERT_TRUE(convert("{fontSize = 1e10, fontAlignmentH = -1/0}",
                        [&](lua_State* L, int lo) { return luaval_to_fontdefinition(L, lo, &font); }));
    EXPECT_EQ(font.fontSize, INT_MAX);
    // The clamped number is cast to the enumeration without a check for a known alignment, so the
    // comparison goes through int.
    EXPECT_EQ(static_cast<int>(font.fontAlignmentH), INT_MIN);
}

TEST_F(LuaConversionTest, BooleansAndTexts) {
    // Lua's own notion of truth does not apply here: 0 and 'true' are refused, although both are
    // true in a Lua condition. nil is accepted as false. The preset is true, so the rows for false
    // and nil prove that false is really stored.
    checkScalars<bool>(*this,
                       {{"true", true, true},
                        {"false", true, false},
                        {"nil", true, false},
                        {"0", false, false},
                        {"'true'", false, false}},
                       luaval_to_boolean, true);
    // nil succeeds and stores an empty text, which here replaces the preset "untouched", whereas a
    // table or boolean fails and leaves it. Numbers are taken in Lua's text form. The text with a
    // zero byte must keep all 3 bytes, so the expected string is built with its length; from the
    // literal alone it would end after the a.
    checkScalars<std::string>(*this,
                              {{"'text'", true, "text"},
                               {"5", true, "5"},
                               {"1.5", true, "1.5"},
                               {"nil", true, ""},
                               {"'a\\0b'", true, std::string("a\0b", 3)},
                               {"{}", false, ""},
                               {"true", false, ""}},
                              luaval_to_std_string, "untouched");
}

TEST_F(LuaConversionTest, NullStateOutAndPositionsPastTheTopFail) {
    int i = 0;
    std::string s;
    Vec2 v;
    EXPECT_FALSE(luaval_to_int32(nullptr, 1, &i));
    EXPECT_FALSE(luaval_to_int32(L(), 1, nullptr));
    EXPECT_FALSE(luaval_to_vec2(nullptr, 1, &v));
    // With an empty stack, position 3 holds no value at all, which Lua tells apart from nil. That
    // is why luaval_to_boolean and luaval_to_std_string fail below, although both accept a nil.
    lua_settop(L(), 0);
    EXPECT_FALSE(luaval_to_int32(L(), 3, &i));
    EXPECT_FALSE(luaval_to_boolean(L(), 3, nullptr));
    bool b = true;
    EXPECT_FALSE(luaval_to_boolean(L(), 3, &b));
    EXPECT_FALSE(luaval_to_std_string(L(), 3, &s));
    EXPECT_FALSE(luaval_to_vec2(L(), 3, &v));
    EXPECT_FALSE(luaval_to_std_vector_int(L(), 3, nullptr));
}

using Numbers = std::vector<double>;
using Reader = std::function<bool(lua_State*, int, std::string*)>;

// A conversion into a T that starts as start, giving the fields it read as text "a b c".
template <class T>
Reader reader(bool (*convert)(lua_State*, int, T*), Numbers (*fields)(const T&), T start = T()) {
    // Captures by copy because the returned function is called long after reader has ended and its
    // parameters are gone.
    return [=](lua_State* L, int lo, std::string* out) {
        // A fresh copy of start for each call keeps one case from leaking fields into the next.
        T value = start;
        bool ok = convert(L, lo, &value);
        // The text is built after a failed conversion too; the caller looks at it only where it
        // expects success.
        out->clear();
        char buffer[64];
        for (double number : fields(value)) {
            // Nine significant digits are enough to tell any two floats apart, so 3.40282347e+38
            // below stands for exactly FLT_MAX. The separator depends on whether out is still
            // empty, so the first number gets none.
            snprintf(buffer, sizeof buffer, "%s%.9g", out->empty() ? "" : " ", number);
            *out += buffer;
        }
        return ok;
    };
}

// Named-field tables: the fields read, as text "a b c ...", for each expression.
TEST_F(LuaConversionTest, NamedFieldTables) {
    struct Case {
        const char* expression;
        Reader read;
        const char* expected;  // null: the conversion fails
    };
    // Starts from -1, -1, so that "0 0" for an empty table proves that absent fields are written
    // as 0 and not left alone. T has to be named, since a lambda converts to the fields pointer
    // only once T is known, and it can do so only while it captures nothing.
    auto vec2 = reader<Vec2>(luaval_to_vec2, [](const Vec2& v) { return Numbers{v.x, v.y}; }, Vec2(-1, -1));
    auto vec3 = reader<Vec3>(luaval_to_vec3, [](const Vec3& v) { return Numbers{v.x, v.y, v.z}; });
    auto vec4 = reader<Vec4>(luaval_to_vec4, [](const Vec4& v) { return Numbers{v.x, v.y, v.z, v.w}; });
    auto size = reader<Size>(luaval_to_size, [](const Size& v) { return Numbers{v.width, v.height}; });
    auto rect = reader<Rect>(luaval_to_rect, [](const Rect& v) {
        return Numbers{v.origin.x, v.origin.y, v.size.width, v.size.height};
    });
    // The preset of 9s serves the same purpose: b is missing in the first colour row and must come
    // out as 0. The casts are needed because braces refuse the narrowing from an integer field to
    // double, while float fields widen without one.
    auto color3b = reader<Color3B>(
        luaval_to_color3b, [](const Color3B& v) { return Numbers{double(v.r), double(v.g), double(v.b)}; },
        Color3B(9, 9, 9));
    auto color4b = reader<Color4B>(luaval_to_color4b, [](const Color4B& v) {
        return Numbers{double(v.r), double(v.g), double(v.b), double(v.a)};
    });
    auto color4f = reader<Color4F>(luaval_to_color4f, [](const Color4F& v) { return Numbers{v.r, v.g, v.b, v.a}; });
    auto affine = reader<AffineTransform>(luaval_to_affinetransform, [](const AffineTransform& v) {
        return Numbers{v.a, v.b, v.c, v.d, v.tx, v.ty};
    });
    auto material = reader<PhysicsMaterial>(luaval_to_physics_material, [](const PhysicsMaterial& v) {
        return Numbers{v.density, v.restitution, v.friction};
    });
    // Colour bytes keep the low 8 bits: 300 - 256 = 44, -1 becomes 255 and 256 becomes 0. Infinity
    // clamps to an integer limit first, whose low byte is 255, and NaN gives 0. Float fields clamp
    // instead, so 1e300 becomes FLT_MAX. A field of the wrong kind, such as y = {}, reads as 0
    // without failing the conversion; only a value that is no table at all fails it.
    const Case cases[] = {
        {"{}", vec2, "0 0"},
        {"{x = 1.5, y = -2}", vec2, "1.5 -2"},
        {"{x = '3', y = {}}", vec2, "3 0"},
        {"{x = 1e300, y = -1e300}", vec2, "3.40282347e+38 -3.40282347e+38"},
        {"5", vec2, nullptr},
        {"'x'", vec2, nullptr},
        {"{x = 1, y = 2, z = 3}", vec3, "1 2 3"},
        {"{x = 1, y = 2, z = 3, w = 4}", vec4, "1 2 3 4"},
        {"{width = 3, height = 4}", size, "3 4"},
        {"{x = 1, y = 2, width = 3, height = 4}", rect, "1 2 3 4"},
        {"{r = 300, g = -1}", color3b, "44 255 0"},
        {"{r = 0/0, g = 1/0, b = 255.9}", color3b, "0 255 255"},
        {"nil", color3b, nullptr},
        {"{r = 1, g = 2, b = 3, a = 256}", color4b, "1 2 3 0"},
        {"{r = 0.5, g = 0.25, b = 1, a = 0}", color4f, "0.5 0.25 1 0"},
        {"{a = 1, b = 2, c = 3, d = 4, tx = 5, ty = 6}", affine, "1 2 3 4 5 6"},
        {"{density = 1, restitution = 0.5, friction = 0.25}", material, "1 0.5 0.25"},
        // Fields are read raw: metamethods neither supply fields nor raise.
        {"setmetatable({}, {__index = function() error('no') end})", vec2, "0 0"},
        {"setmetatable({y = 2}, {__index = {x = 1}})", vec2, "0 2"},
    };
    for (const Case& c : cases) {
        std::string out;
        bool ok = convert(c.expression, [&](lua_State* L, int lo) { return c.read(L, lo, &out); });
        EXPECT_EQ(ok, c.expected != nullptr) << c.expression;
        // A null expected must not reach the comparison, which would read it as a C string.
        if (c.expected) {
            EXPECT_EQ(out, c.expected) << c.expression;
        }
    }
    // Shows that the __index function that raises was never called, not merely that its error was
    // swallowed.
    EXPECT_TRUE(errors().empty());
}

TEST_F(LuaConversionTest, FontDefinitionDefaultsAndGroups) {
    // An expression and the checks on its result. The checks are functions because each row looks
    // at different fields.
    struct Case {
        const char* expression;
        std::function<void(const FontDefinition&)> check;
    };
    // The expected values rest on the presets made in the loop below: 7 x 7 for the dimensions, 9
    // for shadowBlur and strokeSize, true for both flags. A 7 or 9 that survives means the field
    // was not written. Name, size, alignments and fill colour get defaults when absent, and the
    // flags become false.
    const Case cases[] = {
        {"{}",
         [](const FontDefinition& d) {
             EXPECT_EQ(d.fontName, "Arial");
             EXPECT_EQ(d.fontSize, 32);
             EXPECT_EQ(d.fontAlignmentH, TextHAlignment::LEFT);
             EXPECT_EQ(d.fontAlignmentV, TextVAlignment::TOP);
             EXPECT_EQ(d.fontFillColor, Color3B(255, 255, 255));
             EXPECT_TRUE(d.fontDimensions.equals(Size(7, 7)));  // unchanged
             EXPECT_FALSE(d.shadowEnabled);
             EXPECT_EQ(d.shadowBlur, 9);  // not read
             EXPECT_FALSE(d.strokeEnabled);
         }},
        {"{shadowEnabled = true}",
         [](const FontDefinition& d) {
             EXPECT_TRUE(d.shadowEnabled);
             EXPECT_TRUE(d.shadowOffset.equals(Size(5, 5)));
             EXPECT_EQ(d.shadowBlur, 1);
             EXPECT_EQ(d.shadowOpacity, 1);
         }},
        {"{shadowEnabled = true, shadowOffset = {width = 2, height = -3}, shadowBlur = 4, shadowOpacity = 0.5}",
         [](const FontDefinition& d) {
             EXPECT_TRUE(d.shadowOffset.equals(Size(2, -3)));
             EXPECT_EQ(d.shadowBlur, 4);
             EXPECT_EQ(d.shadowOpacity, 0.5f);
         }},
        // A present flag lets the group's fields be read even when it is false.
        {"{shadowEnabled = false, shadowBlur = 3}",
         [](const FontDefinition& d) {
             EXPECT_FALSE(d.shadowEnabled);
             EXPECT_EQ(d.shadowBlur, 3);
         }},
        {"{fontName = 'Marker', fontFillColor = {r = 255, g = 0, b = 0}}",
         [](const FontDefinition& d) {
             EXPECT_EQ(d.fontName, "Marker");
             EXPECT_EQ(d.fontFillColor, Color3B(255, 0, 0));
         }},
        {"{fontName = 12, fontSize = 12.7, fontAlignmentH = 2, fontAlignmentV = 1, "
         "fontDimensions = {width = 100, height = 50}}",
         [](const FontDefinition& d) {
             // A number serves as a name in its text form, 12.7 is cut to 12, and the alignments
             // are the plain numbers of the enumerators, 2 for RIGHT and 1 for CENTER.
             EXPECT_EQ(d.fontName, "12");
             EXPECT_EQ(d.fontSize, 12);
             EXPECT_EQ(d.fontAlignmentH, TextHAlignment::RIGHT);
             EXPECT_EQ(d.fontAlignmentV, TextVAlignment::CENTER);
             EXPECT_TRUE(d.fontDimensions.equals(Size(100, 50)));
         }},
        {"{fontName = true, fontFillColor = 5}",
         [](const FontDefinition& d) {
             // The defaults work differently per field: a name that is present but no text becomes
             // empty and not "Arial", while a colour that is no table falls back to white as if it
             // were absent.
             EXPECT_EQ(d.fontName, "");
             EXPECT_EQ(d.fontFillColor, Color3B(255, 255, 255));
         }},
        {"{strokeEnabled = true}",
         [](const FontDefinition& d) {
             EXPECT_TRUE(d.strokeEnabled);
             EXPECT_EQ(d.strokeColor, Color3B(0, 0, 255));
             EXPECT_EQ(d.strokeSize, 1);
         }},
        {"{strokeEnabled = true, strokeColor = {r = 1, g = 2, b = 3}, strokeSize = 4}",
         [](const FontDefinition& d) {
             EXPECT_EQ(d.strokeColor, Color3B(1, 2, 3));
             EXPECT_EQ(d.strokeSize, 4);
         }},
        {"{strokeEnabled = false, strokeSize = 4}",
         [](const FontDefinition& d) {
             // The stroke group differs from the shadow group: a flag that is present but false
             // skips its fields, so the 4 in the table is ignored.
             EXPECT_FALSE(d.strokeEnabled);
             EXPECT_EQ(d.strokeSize, 9);  // not read while stroke is off
         }},
    };
    for (const Case& c : cases) {
        // A new definition for each case, preset with values that differ from the defaults, so
        // that a default that was written can be told from a field that was left alone.
        FontDefinition definition;
        definition.fontDimensions = Size(7, 7);
        definition.shadowEnabled = definition.strokeEnabled = true;
        definition.shadowBlur = definition.strokeSize = 9;
        definition.fontFillColor = Color3B(1, 1, 1);
        ASSERT_TRUE(convert(c.expression, [&](lua_State* L, int lo) { return luaval_to_fontdefinition(L, lo, &definition); }))
            << c.expression;
        // The check functions do not know their expression, so the trace adds it to their failure
        // messages.
        SCOPED_TRACE(c.expression);
        c.check(definition);
    }
    FontDefinition definition;
    // A bare font name does not stand in for a table with fontName.
    EXPECT_FALSE(convert("'Arial'", [&](lua_State* L, int lo) { return luaval_to_fontdefinition(L, lo, &definition); }));
}

TEST_F(LuaConversionTest, TrueTypeConfiguration) {
    // The fields start with values other than the ones an empty table must give, so the checks
    // below prove that each was reset. NEHE is what a missing glyphs yields.
    _ttfConfig config("old.ttf", 99, GlyphCollection::ASCII, "old", true, 9);
    ASSERT_TRUE(convert("{}", [&](lua_State* L, int lo) { return luaval_to_ttfconfig(L, lo, &config); }));
    EXPECT_EQ(config.fontFilePath, "");
    EXPECT_EQ(config.fontSize, 0);
    EXPECT_EQ(config.glyphs, GlyphCollection::NEHE);
    EXPECT_STREQ(config.customGlyphs, "");
    EXPECT_FALSE(config.distanceFieldEnabled);
    EXPECT_EQ(config.outlineSize, 0);

    // glyphs = 3 is cast to the enumerator with that number, CUSTOM, and 24.9 is cut to 24.
    ASSERT_TRUE(convert("{fontFilePath = 'fonts/a.ttf', fontSize = 24.9, glyphs = 3, customGlyphs = 'abc', "
                        "distanceFieldEnabled = true, outlineSize = 2}",
                        [&](lua_State* L, int lo) { return luaval_to_ttfconfig(L, lo, &config); }));
    EXPECT_EQ(config.fontFilePath, "fonts/a.ttf");
    EXPECT_EQ(config.fontSize, 24);
    EXPECT_EQ(config.glyphs, GlyphCollection::CUSTOM);
    EXPECT_STREQ(config.customGlyphs, "abc");
    EXPECT_TRUE(config.distanceFieldEnabled);
    EXPECT_EQ(config.outlineSize, 2);

    // Wrong kinds give defaults and not a failure. A number passes as the path, yet customGlyphs
    // takes real strings only, so 5 gives an empty text, and 1 does not count as true. The config
    // still holds "abc" and true from the previous step, so the results prove that both fields
    // were reset.
    ASSERT_TRUE(convert("{fontFilePath = 7, fontSize = 'x', customGlyphs = 5, distanceFieldEnabled = 1}",
                        [&](lua_State* L, int lo) { return luaval_to_ttfconfig(L, lo, &config); }));
    EXPECT_EQ(config.fontFilePath, "7");
    EXPECT_EQ(config.fontSize, 0);
    EXPECT_STREQ(config.customGlyphs, "");
    EXPECT_FALSE(config.distanceFieldEnabled);

    EXPECT_FALSE(convert("'a.ttf'", [&](lua_State* L, int lo) { return luaval_to_ttfconfig(L, lo, &config); }));
}

TEST_F(LuaConversionTest, CustomGlyphsOutliveTheScriptState) {
    _ttfConfig config;
    {
        // customGlyphs is a plain character pointer. The text is read in a second state that is
        // closed before the comparison, so a pointer into Lua's own string would dangle by then;
        // the conversion has to keep a copy elsewhere.
        lua_State* other = luaL_newstate();
        luaL_openlibs(other);
        pushLuaExpression(other, "{customGlyphs = string.rep('xyz', 40)}");
        ASSERT_TRUE(luaval_to_ttfconfig(other, 1, &config));
        lua_close(other);
    }
    std::string expected;
    for (int i = 0; i < 40; ++i) expected += "xyz";
    // Comparing with a std::string compares the characters, all 120 of them.
    EXPECT_EQ(config.customGlyphs, expected);
    // One text is kept once, however often it is read.
    _ttfConfig again;
    ASSERT_TRUE(convert("{customGlyphs = string.rep('xyz', 40)}",
                        [&](lua_State* L, int lo) { return luaval_to_ttfconfig(L, lo, &again); }));
    // With a character pointer on both sides EXPECT_EQ compares addresses, so this demands one
    // shared copy and not just equal texts.
    EXPECT_EQ(again.customGlyphs, config.customGlyphs);
}

TEST_F(LuaConversionTest, Matrices) {
    Mat4 mat;
    // Presets -1 so that the elements beyond a short table can be seen to stay as they were: four
    // numbers fill m[0] to m[3] and leave the other twelve.
    for (int i = 0; i < 16; ++i) mat.m[i] = -1;
    ASSERT_TRUE(convert("{1, 2, 3, 4}", [&](lua_State* L, int lo) { return luaval_to_mat4(L, lo, &mat); }));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(mat.m[i], i < 4 ? i + 1 : -1) << i;

    // Twenty numbers for sixteen elements: the surplus is ignored, since writing it would run past
    // the end of m.
    ASSERT_TRUE(convert("{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20}",
                        [&](lua_State* L, int lo) { return luaval_to_mat4(L, lo, &mat); }));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(mat.m[i], i + 1) << i;

    // An element that is no number is stored as 0 and keeps its place, so '7' still lands in m[2].
    // The integer and float vectors below skip such elements instead.
    ASSERT_TRUE(convert("{'x', {}, '7'}", [&](lua_State* L, int lo) { return luaval_to_mat4(L, lo, &mat); }));
    EXPECT_EQ(mat.m[0], 0);
    EXPECT_EQ(mat.m[1], 0);
    EXPECT_EQ(mat.m[2], 7);
    EXPECT_FALSE(convert("16", [&](lua_State* L, int lo) { return luaval_to_mat4(L, lo, &mat); }));
}

TEST_F(LuaConversionTest, PointArrays) {
    // Both variables are shared by the steps below, whose order matters: the early ones must leave
    // points null and count at -1 for the later checks to mean anything.
    Vec2* points = nullptr;
    int count = -1;
    auto read = [&](lua_State* L, int lo) { return luaval_to_array_of_vec2(L, lo, &points, &count); };
    // One element that is no table fails the whole array, and points stays null, so the caller has
    // nothing to free.
    EXPECT_FALSE(convert("{{x = 1, y = 2}, 5}", read));
    EXPECT_EQ(points, nullptr);
    // An empty table succeeds but stores neither an array nor a count of 0. A caller must
    // therefore preset both variables before the call.
    EXPECT_TRUE(convert("{}", read));
    EXPECT_EQ(points, nullptr);
    EXPECT_EQ(count, -1);
    EXPECT_FALSE(convert("'x'", read));
    ASSERT_TRUE(convert("{{x = 1, y = 2}, {x = 3}}", read));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(points[0], Vec2(1, 2));
    EXPECT_EQ(points[1], Vec2(3, 0));
    // After a success with elements the array belongs to the caller, who frees it with delete[].
    delete[] points;
}

TEST_F(LuaConversionTest, StandardVectors) {
    // The element already there survives, so the conversion appends and does not replace. Booleans
    // and tables are skipped without a failure, which makes the result shorter than the table.
    std::vector<std::string> strings{"kept"};
    ASSERT_TRUE(convert("{'a', 1, true, {}, 'b'}",
                        [&](lua_State* L, int lo) { return luaval_to_std_vector_string(L, lo, &strings); }));
    EXPECT_EQ(strings, (std::vector<std::string>{"kept", "a", "1", "b"}));

    std::vector<int> ints;
    // The text 'x' is skipped, so later elements move up. 2^40 + 7 clamps to INT_MAX; keeping the
    // low bits would have given 7.
    ASSERT_TRUE(convert("{1.9, '2', 'x', -3.5, 2^40 + 7}",
                        [&](lua_State* L, int lo) { return luaval_to_std_vector_int(L, lo, &ints); }));
    EXPECT_EQ(ints, (std::vector<int>{1, 2, -3, INT_MAX}));

    std::vector<float> floats;
    // 0.5 and 0.25 are exact in a float, so the vectors can be compared for equality.
    ASSERT_TRUE(convert("{0.5, '0.25', false}",
                        [&](lua_State* L, int lo) { return luaval_to_std_vector_float(L, lo, &floats); }));
    EXPECT_EQ(floats, (std::vector<float>{0.5f, 0.25f}));

    EXPECT_FALSE(convert("'abc'", [&](lua_State* L, int lo) { return luaval_to_std_vector_int(L, lo, &ints); }));
}

// Variant values, described as text: 'x' a text, b:true a boolean, [..] a vector, {k:..}
// a map (keys sorted).
std::string describe(const Value& value) {
    // Recurses into vectors and maps, so one text shows the whole tree with the type of each leaf.
    switch (value.getType()) {
        case Value::Type::STRING:
            return "'" + value.asString() + "'";
        case Value::Type::BOOLEAN:
            return value.asBool() ? "b:true" : "b:false";
        case Value::Type::VECTOR: {
            std::string s = "[";
            // The text starts with its bracket, so a size above 1 means that an element is already
            // there and a comma is due.
            for (const Value& element : value.asValueVector()) s += (s.size() > 1 ? "," : "") + describe(element);
            return s + "]";
        }
        case Value::Type::MAP: {
            // Copied into an ordered map so that the text does not depend on the order in which
            // the value map is walked. The keys sort as texts here, which puts "2.5" before "7"
            // and "7" before "99999999999".
            std::map<std::string, std::string> sorted;
            for (const auto& entry : value.asValueMap()) sorted[entry.first] = describe(entry.second);
            std::string s = "{";
            for (const auto& entry : sorted) s += (s.size() > 1 ? "," : "") + entry.first + ":" + entry.second;
            return s + "}";
        }
        case Value::Type::INT_KEY_MAP: {
            // These keys sort as numbers, so -3 comes before 2 and 2147483647 comes last.
            std::map<int, std::string> sorted;
            for (const auto& entry : value.asIntKeyMap()) sorted[entry.first] = describe(entry.second);
            std::string s = "{";
            for (const auto& entry : sorted)
                s += (s.size() > 1 ? "," : "") + std::to_string(entry.first) + ":" + entry.second;
            return s + "}";
        }
        case Value::Type::NONE:
            return "none";
        // Types without a case of their own still get a distinct text, so a number stored as a
        // number would read other:1 and not '1'.
        default:
            return "other:" + value.asString();
    }
}

TEST_F(LuaConversionTest, VariantValues) {
    struct Case {
        const char* expression;
        const char* vector;    // luaval_to_stvaluevector, null: fails
        const char* map;       // luaval_to_stvaluemap
        const char* intKeys;   // luaval_to_stvaluemapintkey
        // Null means here that luaval_to_stvalue is not tried for the row, not that it must fail
        // as in the three columns above.
        const char* value;     // luaval_to_stvalue
    };
    // Numbers arrive as texts. Functions inside tables and entries with boolean keys are dropped.
    // For {1, nil, 3} the vector closes the gap while the maps keep keys 1 and 3. Integer keys are
    // the leading number of the key: 'a' gives 0, '-3abc' gives -3, 2.5 gives 2, and 99999999999
    // clamps to 2147483647. luaval_to_stvalue makes a vector of the tables that have an element 1
    // and a map of the others. On its own, nil becomes an empty text, and a function succeeds with
    // a value of type NONE.
    const Case cases[] = {
        {"{1, 'a', true, {x = 1}}", "['1','a',b:true,{x:'1'}]", "{1:'1',2:'a',3:b:true,4:{x:'1'}}",
         "{1:'1',2:'a',3:b:true,4:{x:'1'}}", "['1','a',b:true,{x:'1'}]"},
        {"{1, nil, 3}", "['1','3']", "{1:'1',3:'3'}", "{1:'1',3:'3'}", "['1','3']"},
        {"{a = {1, 2}}", "[]", "{a:['1','2']}", "{0:['1','2']}", "{a:['1','2']}"},
        {"{n = 1.5, f = print, [true] = 1}", "[]", "{n:'1.5'}", "{0:'1.5'}", "{n:'1.5'}"},
        {"{['7'] = 'x', [2.5] = 'y', ['99999999999'] = 'z', ['-3abc'] = 'w'}", "[]",
         "{-3abc:'w',2.5:'y',7:'x',99999999999:'z'}", "{-3:'w',2:'y',7:'x',2147483647:'z'}", nullptr},
        {"'text'", nullptr, nullptr, nullptr, "'text'"},
        {"5", nullptr, nullptr, nullptr, "'5'"},
        {"nil", nullptr, nullptr, nullptr, "''"},
        {"false", nullptr, nullptr, nullptr, "b:false"},
        {"print", nullptr, nullptr, nullptr, "none"},
    };
    for (const Case& c : cases) {
        // Each conversion gets a container of its own, and wrapping the result in a Value lets
        // describe handle the three kinds alike.
        ValueVector vector;
        bool ok = convert(c.expression, [&](lua_State* L, int lo) { return luaval_to_stvaluevector(L, lo, &vector); });
        EXPECT_EQ(ok, c.vector != nullptr) << c.expression;
        if (c.vector) {
            EXPECT_EQ(describe(Value(vector)), c.vector) << c.expression;
        }

        ValueMap map;
        ok = convert(c.expression, [&](lua_State* L, int lo) { return luaval_to_stvaluemap(L, lo, &map); });
        EXPECT_EQ(ok, c.map != nullptr) << c.expression;
        if (c.map) {
            EXPECT_EQ(describe(Value(map)), c.map) << c.expression;
        }

        ValueMapIntKey intKeys;
        ok = convert(c.expression, [&](lua_State* L, int lo) { return luaval_to_stvaluemapintkey(L, lo, &intKeys); });
        EXPECT_EQ(ok, c.intKeys != nullptr) << c.expression;
        if (c.intKeys) {
            EXPECT_EQ(describe(Value(intKeys)), c.intKeys) << c.expression;
        }

        if (c.value) {
            Value value;
            EXPECT_TRUE(convert(c.expression, [&](lua_State* L, int lo) { return luaval_to_stvalue(L, lo, &value); }));
            EXPECT_EQ(describe(value), c.value) << c.expression;
        }
    }
}

// Reading number keys as text must not turn them into text inside the table: Lua's
// traversal would then lose its place (an error or lost entries).
TEST_F(LuaConversionTest, NumberKeysSurviveTheMapTraversal) {
    // Builds 300 number keys, half of them with a fraction, and 300 text keys, none of which
    // coincide as text, so 600 entries must come out. The key 4.5 is 3 * 1.5 and therefore holds
    // 3.
    const char* table = "(function() local t = {} for i = 1, 300 do t[i * 1.5] = i; t['k' .. i] = i end return t end)()";
    ValueMap map;
    ASSERT_TRUE(convert(table, [&](lua_State* L, int lo) { return luaval_to_stvaluemap(L, lo, &map); }));
    EXPECT_EQ(map.size(), 600u);
    EXPECT_EQ(map["4.5"].asString(), "3");
    EXPECT_EQ(map["k300"].asString(), "300");
    ValueMapIntKey intKeys;
    ASSERT_TRUE(convert("(function() local t = {} for i = 1, 300 do t[i] = i end t.x = 0 return t end)()",
                        [&](lua_State* L, int lo) { return luaval_to_stvaluemapintkey(L, lo, &intKeys); }));
    // The keys 1 to 300 stay as they are and the text key x becomes 0, which none of them uses,
    // hence 301.
    EXPECT_EQ(intKeys.size(), 301u);
    EXPECT_EQ(intKeys[300].asString(), "300");
}

TEST_F(LuaConversionTest, SelfContainingAndTooDeepTablesFail) {
    struct Case {
        const char* expression;
        bool vectorFails;  // a table without element 1 is an empty vector
    };
    // The first three tables contain themselves: directly, as an element, and through two tables
    // in between. The last two contain no cycle but nest 5000 levels deep, so they run into a
    // depth limit. A vector conversion looks only at the numbered elements, so it never meets a
    // cycle or depth that hangs on a named key.
    const Case refused[] = {
        {"(function() local t = {} t.self = t return t end)()", false},
        {"(function() local t = {1} t[2] = t return t end)()", true},
        {"(function() local t = {a = {}} t.a.b = {c = t} return t end)()", false},
        {"(function() local t = {} local inner = t for i = 1, 5000 do inner.next = {} inner = inner.next end "
         "return t end)()",
         false},
        {"(function() local t = {} local inner = t for i = 1, 5000 do inner[1] = {} inner = inner[1] end "
         "return t end)()",
         true},
    };
    for (const Case& c : refused) {
        // The outputs start with known contents, so the checks below show that a refused table
        // leaves nothing half stored.
        ValueMap map{{"kept", Value(1)}};
        ValueVector vector;
        Value value(5);
        EXPECT_FALSE(convert(c.expression, [&](lua_State* L, int lo) { return luaval_to_stvaluemap(L, lo, &map); }))
            << c.expression;
        EXPECT_EQ(map.size(), 1u);
        EXPECT_FALSE(convert(c.expression, [&](lua_State* L, int lo) { return luaval_to_stvalue(L, lo, &value); }));
        EXPECT_EQ(value.asInt(), 5);
        // Where the table has no element 1, the conversion succeeds with nothing to add, so the
        // vector is empty in both outcomes.
        EXPECT_EQ(convert(c.expression, [&](lua_State* L, int lo) { return luaval_to_stvaluevector(L, lo, &vector); }),
                  !c.vectorFails)
            << c.expression;
        EXPECT_TRUE(vector.empty());
    }
    // The same table twice, side by side, is no cycle; moderate nesting is fine.
    Value value;
    // The table s is met twice, but never inside itself. The cycle check must therefore ask which
    // tables enclose the current one, and not which were seen before; otherwise b would be
    // refused.
    EXPECT_TRUE(convert("(function() local s = {1} return {a = s, b = s} end)()",
                        [&](lua_State* L, int lo) { return luaval_to_stvalue(L, lo, &value); }));
    EXPECT_EQ(describe(value), "{a:['1'],b:['1']}");
    // A hundred levels must pass, so the depth limit lies between this and the 5000 refused above.
    EXPECT_TRUE(convert("(function() local t = {} local inner = t for i = 1, 100 do inner.n = {} inner = inner.n end "
                        "return t end)()",
                        [&](lua_State* L, int lo) { return luaval_to_stvalue(L, lo, &value); }));
}

TEST_F(LuaConversionTest, VariadicArgumentsAfterSelf) {
    // Builds the stack of a method call by hand: self at position 1, then the arguments 1, 'a',
    // nil and {true} at positions 2 to 5.
    lua_settop(L(), 0);
    pushLuaExpression(L(), "'self'");
    pushLuaExpression(L(), "1");
    pushLuaExpression(L(), "'a'");
    lua_pushnil(L());
    pushLuaExpression(L(), "{true}");
    ValueVector values;
    // A count of 0 is a failure and not an empty success.
    EXPECT_FALSE(luavals_variadic_to_stvaluevector(L(), 0, &values));
    EXPECT_FALSE(luavals_variadic_to_stvaluevector(nullptr, 4, &values));
    // The count covers the arguments without self, so 4 reaches position 5. The nil is dropped,
    // which leaves three values.
    ASSERT_TRUE(luavals_variadic_to_stvaluevector(L(), 4, &values));
    EXPECT_EQ(describe(Value(values)), "['1','a',[b:true]]");
    // Emptied so that the size below counts the values of the second call alone.
    values.clear();
    ASSERT_TRUE(luavals_variadic_to_stvaluevector(L(), 40, &values));  // past the top: nothing more
    EXPECT_EQ(values.size(), 3u);
    EXPECT_EQ(lua_gettop(L()), 5);
}

TEST_F(LuaConversionTest, IsUsertype) {
    // Both objects start with a reference that belongs to this test, given back at the end.
    auto* child = new TestChild();
    auto* object = new TestObject();
    lua_settop(L(), 0);
    lua_pushnil(L());
    stack->pushObject(child, "st.TestChild");
    stack->pushObject(object, "st.TestObject");
    lua_pushnumber(L(), 1);
    // The positions are 1 nil, 2 the child, 3 the parent-class object, 4 a number, and 5 nothing.
    // nil passes for any class here, and a child passes as its parent but not the other way round.
    // The last argument says whether a missing value is acceptable, which is all that separates
    // the two calls for position 5.
    EXPECT_TRUE(luaval_is_usertype(L(), 1, "st.TestObject", 0));
    EXPECT_TRUE(luaval_is_usertype(L(), 2, "st.TestObject", 0));
    EXPECT_TRUE(luaval_is_usertype(L(), 2, "st.TestChild", 0));
    EXPECT_FALSE(luaval_is_usertype(L(), 3, "st.TestChild", 0));
    EXPECT_FALSE(luaval_is_usertype(L(), 4, "st.TestObject", 0));
    EXPECT_TRUE(luaval_is_usertype(L(), 5, "st.TestObject", 1));
    EXPECT_FALSE(luaval_is_usertype(L(), 5, "st.TestObject", 0));
    EXPECT_EQ(lua_gettop(L()), 4);
    // Takes the script values off the stack before the objects behind them are released.
    lua_settop(L(), 0);
    child->release();
    object->release();
}

// Every conversion, given any kind of value, leaves the stack as it found it: no value
// left behind and none replaced. A userdata whose metatable is no registered class (a
// file handle) is what tolua++'s own type test mishandles.
TEST_F(LuaConversionTest, NoConversionChangesTheStack) {
    // The object becomes a global so that the expressions below can name it, alone or inside
    // tables.
    auto* object = new TestChild();
    stack->pushObject(object, "st.TestChild");
    lua_setglobal(L(), "testObject");
    // Beyond the plain kinds, the list holds values that tempt a conversion into trouble: 'ab\0cd'
    // has a zero byte, newproxy(true) is a userdata with a bare metatable, '.c_instance' makes a
    // table stand in for an object, the __index function raises when a field is not read raw, and
    // the last table contains itself.
    const char* const values[] = {
        "nil", "5", "1e10", "0/0", "'12'", "'ab\\0cd'", "true", "print", "coroutine.create(function() end)",
        "io.stdout", "newproxy(true)", "testObject", "{}", "{1, 'a', {x = 1}}", "{x = 1, y = '2', r = -1}",
        "{testObject, io.stdout, 3}", "{['.c_instance'] = io.stdout}", "{['.c_instance'] = testObject}",
        "setmetatable({}, {__index = function() error('read') end})",
        "(function() local t = {} t[1] = t return t end)()",
    };
    using Convert = std::function<bool(lua_State*, int)>;
    // Declared outside the conversions because the array has to outlive the call for the loop
    // below to free it.
    Vec2* points = nullptr;
    int count = 0;
    // Only the stack matters in this list, so the outputs are throwaway locals, some without a
    // starting value, and the results are not judged. The two variadic entries ignore the position
    // they are given: with a count of 1 they read the value after self, which is position 2, just
    // where convert puts it.
    const std::vector<std::pair<const char*, Convert>> conversions = {
        {"int32", [](lua_State* L, int lo) { int v; return luaval_to_int32(L, lo, &v); }},
        {"uint32", [](lua_State* L, int lo) { unsigned v; return luaval_to_uint32(L, lo, &v); }},
        {"uint16", [](lua_State* L, int lo) { unsigned short v; return luaval_to_uint16(L, lo, &v); }},
        {"long", [](lua_State* L, int lo) { long v; return luaval_to_long(L, lo, &v); }},
        {"ssize", [](lua_State* L, int lo) { ssize_t v; return luaval_to_ssize(L, lo, &v); }},
        {"number", [](lua_State* L, int lo) { double v; return luaval_to_number(L, lo, &v); }},
        {"boolean", [](lua_State* L, int lo) { bool v; return luaval_to_boolean(L, lo, &v); }},
        {"std_string", [](lua_State* L, int lo) { std::string v; return luaval_to_std_string(L, lo, &v); }},
        {"vec2", [](lua_State* L, int lo) { Vec2 v; return luaval_to_vec2(L, lo, &v); }},
        {"vec3", [](lua_State* L, int lo) { Vec3 v; return luaval_to_vec3(L, lo, &v); }},
        {"vec4", [](lua_State* L, int lo) { Vec4 v; return luaval_to_vec4(L, lo, &v); }},
        {"size", [](lua_State* L, int lo) { Size v; return luaval_to_size(L, lo, &v); }},
        {"rect", [](lua_State* L, int lo) { Rect v; return luaval_to_rect(L, lo, &v); }},
        {"color3b", [](lua_State* L, int lo) { Color3B v; return luaval_to_color3b(L, lo, &v); }},
        {"color4b", [](lua_State* L, int lo) { Color4B v; return luaval_to_color4b(L, lo, &v); }},
        {"color4f", [](lua_State* L, int lo) { Color4F v; return luaval_to_color4f(L, lo, &v); }},
        {"affine", [](lua_State* L, int lo) { AffineTransform v; return luaval_to_affinetransform(L, lo, &v); }},
        {"material", [](lua_State* L, int lo) { PhysicsMaterial v; return luaval_to_physics_material(L, lo, &v); }},
        {"font", [](lua_State* L, int lo) { FontDefinition v; return luaval_to_fontdefinition(L, lo, &v); }},
        {"ttf", [](lua_State* L, int lo) { _ttfConfig v; return luaval_to_ttfconfig(L, lo, &v); }},
        {"mat4", [](lua_State* L, int lo) { Mat4 v; return luaval_to_mat4(L, lo, &v); }},
        {"vec2_array", [&](lua_State* L, int lo) { return luaval_to_array_of_vec2(L, lo, &points, &count); }},
        {"strings", [](lua_State* L, int lo) { std::vector<std::string> v; return luaval_to_std_vector_string(L, lo, &v); }},
        {"ints", [](lua_State* L, int lo) { std::vector<int> v; return luaval_to_std_vector_int(L, lo, &v); }},
        {"floats", [](lua_State* L, int lo) { std::vector<float> v; return luaval_to_std_vector_float(L, lo, &v); }},
        {"value", [](lua_State* L, int lo) { Value v; return luaval_to_stvalue(L, lo, &v); }},
        {"vector", [](lua_State* L, int lo) { ValueVector v; return luaval_to_stvaluevector(L, lo, &v); }},
        {"map", [](lua_State* L, int lo) { ValueMap v; return luaval_to_stvaluemap(L, lo, &v); }},
        {"intkeymap", [](lua_State* L, int lo) { ValueMapIntKey v; return luaval_to_stvaluemapintkey(L, lo, &v); }},
        {"variadic", [](lua_State* L, int) { ValueVector v; return luavals_variadic_to_stvaluevector(L, 1, &v); }},
        {"is_usertype", [](lua_State* L, int lo) { return luaval_is_usertype(L, lo, "st.TestObject", 0); }},
        {"is_usertype_def", [](lua_State* L, int lo) { return luaval_is_usertype(L, lo, "st.TestChild", 1); }},
        {"address", [](lua_State* L, int lo) { return luaval_to_usertype_address(L, lo) != nullptr; }},
        {"object", [](lua_State* L, int lo) { TestObject* v; return luaval_to_object(L, lo, "st.TestObject", &v); }},
        {"stvector", [](lua_State* L, int lo) { Vector<TestObject*> v; return luaval_to_stvector(L, lo, &v, "st.TestObject"); }},
        {"variadic_objects", [](lua_State* L, int) { Vector<TestObject*> v; return luavals_variadic_to_stvector(L, 1, &v, "st.TestObject"); }},
    };
    for (const char* value : values) {
        for (const auto& [name, conversion] : conversions) {
            SCOPED_TRACE(std::string(name) + " of " + value);
            // The result is dropped on purpose, since many pairs are meant to fail; the checks
            // inside convert do the work.
            convert(value, conversion);
            // Only the vec2_array entry can have set points, and deleting null does nothing.
            // Without the reset below, the next round would free the same array again.
            delete[] points;
            points = nullptr;
        }
    }
    // The answers for the file handle: no object of any registered class.
    TestObject* found = object;
    // found starts out as object, so the next check proves that a refused value leaves the
    // caller's pointer alone.
    EXPECT_FALSE(convert("io.stdout", [&](lua_State* L, int lo) { return luaval_to_object(L, lo, "st.TestObject", &found); }));
    EXPECT_EQ(found, object);
    // The last argument lets a missing value pass, but it does not excuse a value of the wrong
    // kind.
    EXPECT_FALSE(convert("io.stdout", [](lua_State* L, int lo) { return luaval_is_usertype(L, lo, "st.Ref", 1); }));
    // A table standing in for an object reads as that object.
    EXPECT_TRUE(convert("{['.c_instance'] = testObject}",
                        [&](lua_State* L, int lo) { return luaval_to_object(L, lo, "st.TestObject", &found); }));
    EXPECT_EQ(found, object);
    // Clears the global before the test gives up its reference, so that no script name is left for
    // the object.
    lua_pushnil(L());
    lua_setglobal(L(), "testObject");
    object->release();
}

}  // namespace
}  // namespace stage::test
