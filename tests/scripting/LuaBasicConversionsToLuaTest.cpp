/*
 * Pushes engine records, matrices, contact data and variant values onto a Lua stack and checks
 * what scripts would see. Most checks go through one helper that empties the stack, runs a push,
 * demands a single result and returns it as text, so a whole table is compared with one string.
 * Pushes that should leave nothing are called directly and judged by the stack height. The last
 * test sends values out and reads them back through the opposite conversions, keeping them on one
 * stack so that each sits at a known index.
 */
#include "LuaValueText.h"
#include "ScriptingFixture.h"

#include "stage/3d/MeshVertexAttrib.h"
#include "stage/physics/PhysicsContactData.h"
#include "stage/physics/PhysicsMaterial.h"
#include "stage/physics/PhysicsRayCastInfo.h"
#include "stage/renderer/GLProgram.h"
#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"

#include <gtest/gtest.h>

#include <functional>

namespace stage::test {
namespace {

// Conversions to script values: each push is compared as canonical text (sorted keys).
class LuaPushTest : public ScriptingTest {
protected:
    // What push leaves on the stack, one value expected.
    std::string pushed(const std::function<void(lua_State*)>& push) {
        // The height check below is absolute, so leftovers from an earlier push would be counted
        // as results of this one.
        lua_settop(L(), 0);
        push(L());
        EXPECT_EQ(lua_gettop(L()), 1);
        // A failed EXPECT does not end the function, so an empty stack has to be handled here, as
        // index -1 would refer to nothing.
        std::string text = lua_gettop(L()) > 0 ? luaValueText(L(), -1) : "<nothing>";
        lua_settop(L(), 0);
        return text;
    }
};

TEST_F(LuaPushTest, RecordsBecomeTablesWithNamedFields) {
    // The shadow fields and the vertical alignment stay unset, so the expected text also pins
    // their defaults: zeros, with both keys of shadowOffset still present.
    FontDefinition font;
    font.fontName = "Marker";
    font.fontSize = 20;
    font.fontAlignmentH = TextHAlignment::RIGHT;
    font.fontDimensions = Size(100, 50);
    font.fontFillColor = Color3B(1, 2, 3);
    font.shadowEnabled = false;
    font.strokeEnabled = true;
    font.strokeColor = Color3B(0, 0, 255);
    font.strokeSize = 2;

    // The end point reaches scripts under the key "ended", because end is a reserved word in Lua
    // and ray.end would not parse.
    PhysicsRayCastInfo ray;
    ray.start = Vec2(1, 2);
    ray.end = Vec2(3, 4);
    ray.contact = Vec2(5, 6);
    ray.normal = Vec2(0, 1);
    ray.fraction = 0.5f;

    MeshVertexAttrib mesh;
    mesh.size = 3;
    mesh.type = 5126;
    mesh.vertexAttrib = 1;
    mesh.attribSizeBytes = 12;

    // The push is a std::function so that some rows can capture mesh, font and ray by reference;
    // these locals must outlive the loop that runs the rows.
    struct Case {
        std::function<void(lua_State*)> push;
        const char* expected;
    };
    // Keys appear sorted, not in the order the conversion sets them. Fractions such as 1.5 and
    // 0.25 are exact in binary, so widening a float to a Lua number adds no stray digits. A null
    // customGlyphs comes out as an empty text, and a null point array gives an empty table even
    // with a count of 3.
    const Case cases[] = {
        {[](lua_State* L) { vec2_to_luaval(L, Vec2(1.5f, -2)); }, "{x=1.5,y=-2}"},
        {[](lua_State* L) { vec3_to_luaval(L, Vec3(1, 2, 3)); }, "{x=1,y=2,z=3}"},
        {[](lua_State* L) { size_to_luaval(L, Size(3, 4)); }, "{height=4,width=3}"},
        {[](lua_State* L) { rect_to_luaval(L, Rect(1, 2, 3, 4)); }, "{height=4,width=3,x=1,y=2}"},
        {[](lua_State* L) { color3b_to_luaval(L, Color3B(255, 0, 7)); }, "{b=7,g=0,r=255}"},
        {[](lua_State* L) { color4b_to_luaval(L, Color4B(1, 2, 3, 4)); }, "{a=4,b=3,g=2,r=1}"},
        {[](lua_State* L) { color4f_to_luaval(L, Color4F(0.5f, 0.25f, 1, 0)); }, "{a=0,b=1,g=0.25,r=0.5}"},
        {[](lua_State* L) { affinetransform_to_luaval(L, AffineTransform(1, 2, 3, 4, 5, 6)); },
         "{a=1,b=2,c=3,d=4,tx=5,ty=6}"},
        {[](lua_State* L) { physics_material_to_luaval(L, PhysicsMaterial(1, 0.5f, 0.25f)); },
         "{density=1,friction=0.25,restitution=0.5}"},
        {[](lua_State* L) { blendfunc_to_luaval(L, BlendFunc{1, 771}); }, "{dst=771,src=1}"},
        {[](lua_State* L) { ttfconfig_to_luaval(L, _ttfConfig("a.ttf", 24, GlyphCollection::ASCII, nullptr, true, 2)); },
         "{customGlyphs='',distanceFieldEnabled=true,fontFilePath='a.ttf',fontSize=24,glyphs=2,outlineSize=2}"},
        {[](lua_State* L) { ttfconfig_to_luaval(L, _ttfConfig("", 12, GlyphCollection::CUSTOM, "xyz")); },
         "{customGlyphs='xyz',distanceFieldEnabled=false,fontFilePath='',fontSize=12,glyphs=3,outlineSize=0}"},
        {[](lua_State* L) { uniform_to_luaval(L, Uniform{3, 1, 35676, "u_matrix"}); },
         "{location=3,name='u_matrix',size=1,type=35676}"},
        {[](lua_State* L) { vertexattrib_to_luaval(L, VertexAttrib{2, 4, 5121, "a_color"}); },
         "{index=2,name='a_color',size=4,type=5121}"},
        {[&](lua_State* L) { mesh_vertex_attrib_to_luaval(L, mesh); },
         "{attribSizeBytes=12,size=3,type=5126,vertexAttrib=1}"},
        {[&](lua_State* L) { fontdefinition_to_luaval(L, font); },
         "{fontAlignmentH=2,fontAlignmentV=0,fontDimensions={height=50,width=100},fontFillColor={b=3,g=2,r=1},"
         "fontName='Marker',fontSize=20,shadowBlur=0,shadowEnabled=false,shadowOffset={height=0,width=0},"
         "shadowOpacity=0,strokeColor={b=255,g=0,r=0},strokeEnabled=true,strokeSize=2}"},
        {[](lua_State* L) {
             const Vec2 points[] = {{1, 2}, {3, 4}};
             vec2_array_to_luaval(L, points, 2);
         },
         "{[1]={x=1,y=2},[2]={x=3,y=4}}"},
        {[](lua_State* L) { vec2_array_to_luaval(L, nullptr, 3); }, "{}"},
        {[](lua_State* L) { stvector_std_string_to_luaval(L, {"a", "", "c"}); }, "{[1]='a',[2]='',[3]='c'}"},
        {[&](lua_State* L) { physics_raycastinfo_to_luaval(L, ray); },
         "{contact={x=5,y=6},ended={x=3,y=4},fraction=0.5,normal={x=0,y=1},start={x=1,y=2}}"},
    };
    for (const Case& c : cases) EXPECT_EQ(pushed(c.push), c.expected);
}

TEST_F(LuaPushTest, MatricesAndContactData) {
    lua_settop(L(), 0);
    // The identity matrix reads the same by rows and by columns, so this shows the size and the
    // diagonal but not the element order; the round trip test covers that with sixteen different
    // values.
    mat4_to_luaval(L(), Mat4::IDENTITY);
    ASSERT_EQ(lua_objlen(L(), 1), 16u);
    for (int i = 1; i <= 16; ++i) {
        lua_rawgeti(L(), 1, i);
        // Lua indexes start at 1, so the diagonal m[0], m[5], m[10], m[15] is found at 1, 6, 11
        // and 16.
        EXPECT_EQ(lua_tonumber(L(), -1), (i == 1 || i == 6 || i == 11 || i == 16) ? 1 : 0) << i;
        lua_pop(L(), 1);
    }
    lua_settop(L(), 0);

    PhysicsContactData data;
    data.points[0] = Vec2(1, 2);
    data.points[1] = Vec2(3, 4);
    // This point lies beyond the count of 2 and must stay out of the first result; it shows up as
    // [3] once the count is raised.
    data.points[2] = Vec2(9, 9);
    data.count = 2;
    data.normal = Vec2(0, -1);
    EXPECT_EQ(pushed([&](lua_State* L) { physics_contactdata_to_luaval(L, &data); }),
              "{POINT_MAX=4,normal={x=0,y=-1},points={[1]={x=1,y=2},[2]={x=3,y=4}}}");
    // A count beyond the record's room reads no further than its four points.
    data.count = 1000;
    EXPECT_EQ(pushed([&](lua_State* L) { physics_contactdata_to_luaval(L, &data); }),
              "{POINT_MAX=4,normal={x=0,y=-1},points={[1]={x=1,y=2},[2]={x=3,y=4},[3]={x=9,y=9},[4]={x=0,y=0}}}");
    // A negative count still yields the full record, only with an empty points table.
    data.count = -3;
    EXPECT_EQ(pushed([&](lua_State* L) { physics_contactdata_to_luaval(L, &data); }),
              "{POINT_MAX=4,normal={x=0,y=-1},points={}}");
    // Null data pushes no value at all, so the helper, which expects exactly one, cannot be used.
    lua_settop(L(), 0);
    physics_contactdata_to_luaval(L(), nullptr);
    EXPECT_EQ(lua_gettop(L()), 0);
    vec2_to_luaval(nullptr, Vec2());  // a null state pushes nothing and does not crash
    stvalue_to_luaval(nullptr, Value(1));
}

TEST_F(LuaPushTest, VariantValues) {
    // Only "k" survives the conversion: the empty value and the byte value have no script form, so
    // their keys are left out.
    ValueMap nested{{"k", Value("v")}, {"none", Value()}, {"byte", Value(static_cast<unsigned char>(3))}};
    ValueMapIntKey intKeys{{3, Value(true)}, {-7, Value(1.5)}, {9, Value()}};
    struct Case {
        Value value;
        const char* expected;
    };
    // Skipped elements leave no holes in an array. The five-element vector loses its second and
    // fourth entries, and the remaining 1, 'a' and false are numbered 1 to 3.
    const Case cases[] = {
        {Value(7), "7"},
        {Value(1.5f), "1.5"},
        {Value(-0.25), "-0.25"},
        {Value(true), "true"},
        {Value("text"), "'text'"},
        {Value(ValueVector{Value(1), Value(), Value("a"), Value(static_cast<unsigned char>(1)), Value(false)}),
         "{[1]=1,[2]='a',[3]=false}"},
        {Value(nested), "{k='v'}"},
        {Value(intKeys), "{-7=1.5,3=true}"},
        {Value(ValueVector{Value(nested), Value(ValueVector{Value(2)})}), "{[1]={k='v'},[2]={[1]=2}}"},
    };
    for (const Case& c : cases) EXPECT_EQ(pushed([&](lua_State* L) { stvalue_to_luaval(L, c.value); }), c.expected);

    // Empty and byte values push nothing.
    lua_settop(L(), 0);
    stvalue_to_luaval(L(), Value());
    stvalue_to_luaval(L(), Value(static_cast<unsigned char>(1)));
    EXPECT_EQ(lua_gettop(L()), 0);

    // The container conversions drop empty values in the same way when called directly: "a" is
    // third in the vector but second in the table.
    EXPECT_EQ(pushed([&](lua_State* L) { stvaluevector_to_luaval(L, {Value(1), Value(), Value("a")}); }),
              "{[1]=1,[2]='a'}");
    EXPECT_EQ(pushed([&](lua_State* L) { stvaluemapintkey_to_luaval(L, {{3, Value(true)}}); }), "{3=true}");
    EXPECT_EQ(pushed([&](lua_State* L) { stvaluemap_to_luaval(L, nested); }), "{k='v'}");
}

// Nested tables can hold a stack slot for each open level, while Lua promises a C function just
// LUA_MINSTACK (20) free slots unless it asks for more. A thousand levels go far past that.
TEST_F(LuaPushTest, DeepVariantValuesPushOneValueWithoutOverflowing) {
    Value deep(1);
    for (int i = 0; i < 1000; ++i) {
        // The braces matter: with parentheses this line would declare a function instead of a
        // variable.
        Value outer{ValueVector()};
        // Moving the nest inwards and back out avoids copying it on each turn; after the loop,
        // 1000 vectors surround the number 1.
        outer.asValueVector().push_back(std::move(deep));
        deep = std::move(outer);
    }
    lua_settop(L(), 0);
    stvalue_to_luaval(L(), deep);
    // Only the outermost table is checked; how many levels arrive in the script is left open.
    EXPECT_EQ(lua_gettop(L()), 1);
    EXPECT_TRUE(lua_istable(L(), 1));
    lua_settop(L(), 0);
}

// Results are not popped between steps, so the index passed to each read rises from 1 to 7 with
// the pushes. Adding or moving a step shifts the indexes after it.
TEST_F(LuaPushTest, RoundTripsThroughBothFamilies) {
    lua_settop(L(), 0);
    rect_to_luaval(L(), Rect(1, 2, 3, 4));
    Rect rect;
    ASSERT_TRUE(luaval_to_rect(L(), 1, &rect));
    EXPECT_TRUE(rect.equals(Rect(1, 2, 3, 4)));

    color4b_to_luaval(L(), Color4B(10, 20, 30, 40));
    Color4B color;
    ASSERT_TRUE(luaval_to_color4b(L(), 2, &color));
    EXPECT_EQ(color, Color4B(10, 20, 30, 40));

    AffineTransform transform;
    affinetransform_to_luaval(L(), AffineTransform(1, 2, 3, 4, 5, 6));
    ASSERT_TRUE(luaval_to_affinetransform(L(), 3, &transform));
    EXPECT_EQ(transform.tx, 5);
    EXPECT_EQ(transform.ty, 6);

    // Sixteen different values make a swapped or transposed element visible.
    Mat4 mat(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Mat4 back;
    mat4_to_luaval(L(), mat);
    ASSERT_TRUE(luaval_to_mat4(L(), 4, &back));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(back.m[i], mat.m[i]);

    FontDefinition font;
    font.fontName = "Marker";
    font.fontSize = 18;
    font.shadowEnabled = true;
    // The shadow values differ from their zero defaults, so a field lost on either way would be
    // noticed.
    font.shadowOffset = Size(2, 3);
    font.shadowBlur = 0.5f;
    font.shadowOpacity = 0.75f;
    font.strokeEnabled = true;
    font.strokeColor = Color3B(9, 8, 7);
    font.strokeSize = 3;
    FontDefinition fontBack;
    fontdefinition_to_luaval(L(), font);
    ASSERT_TRUE(luaval_to_fontdefinition(L(), 5, &fontBack));
    EXPECT_EQ(fontBack.fontName, "Marker");
    EXPECT_EQ(fontBack.fontSize, 18);
    EXPECT_TRUE(fontBack.shadowOffset.equals(Size(2, 3)));
    EXPECT_EQ(fontBack.shadowBlur, 0.5f);
    EXPECT_EQ(fontBack.shadowOpacity, 0.75f);
    EXPECT_EQ(fontBack.strokeColor, Color3B(9, 8, 7));
    EXPECT_EQ(fontBack.strokeSize, 3);

    _ttfConfig config("f.ttf", 30, GlyphCollection::CUSTOM, "abc", true, 1);
    _ttfConfig configBack;
    ttfconfig_to_luaval(L(), config);
    ASSERT_TRUE(luaval_to_ttfconfig(L(), 6, &configBack));
    EXPECT_EQ(configBack.fontFilePath, "f.ttf");
    EXPECT_EQ(configBack.glyphs, GlyphCollection::CUSTOM);
    // customGlyphs is a C string, so the characters are compared, not the pointers.
    EXPECT_STREQ(configBack.customGlyphs, "abc");
    EXPECT_TRUE(configBack.distanceFieldEnabled);

    // Texts and nested containers come back as they went (numbers come back as texts).
    ValueMap map{{"name", Value("x")},
                 {"flags", Value(ValueVector{Value(true), Value("b")})},
                 {"inner", Value(ValueMap{{"k", Value("v")}})}};
    stvaluemap_to_luaval(L(), map);
    ValueMap mapBack;
    ASSERT_TRUE(luaval_to_stvaluemap(L(), 7, &mapBack));
    // The size is checked before the lookups because operator[] adds a missing key and would
    // change it.
    ASSERT_EQ(mapBack.size(), 3u);
    EXPECT_EQ(mapBack["name"].asString(), "x");
    const ValueVector& flags = mapBack["flags"].asValueVector();
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[0].getType(), Value::Type::BOOLEAN);
    EXPECT_EQ(flags[1].asString(), "b");
    EXPECT_EQ(mapBack["inner"].asValueMap().at("k").asString(), "v");
    // Seven pushes and seven values left: the reads neither popped their argument nor left
    // anything behind.
    EXPECT_EQ(lua_gettop(L()), 7);
    lua_settop(L(), 0);
}

}  // namespace
}  // namespace stage::test
