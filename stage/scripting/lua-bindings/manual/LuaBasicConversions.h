#pragma once

// Conversions between script values and engine values, and the two type-name maps that
// every class registration fills.
//
// From scripts (`luaval_to_*`): each reads the value at an absolute stack position lo,
// writes the result through out and returns whether it converted. None raises a script
// error, logs or runs script code (table fields are read raw, without metamethods), and
// each leaves the Lua stack as it found it. A null L or out gives false.
//
// Numbers reach integer targets truncated toward zero, NaN as 0. Values beyond a 32-bit
// or 64-bit target's range clamp to its limits (1e10 reads as INT_MAX, -1 as unsigned 0);
// 16-bit and byte targets keep the low bits of the integer part (70000 reads as 4464).
// Float targets are clamped to the float range.
//
// To scripts (`*_to_luaval`): each pushes exactly one value, a new table unless stated
// otherwise; a null L pushes nothing.

#include "stage/foundation/FontDefinition.h"
#include "stage/foundation/Types.h"
#include "stage/foundation/Value.h"
#include "stage/foundation/math/AffineTransform.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/foundation/math/Vec3.h"
#include "stage/foundation/math/Vec4.h"
#include "stage/text/TTFConfig.h"

extern "C" {
#include <lua.h>
}

#include <sys/types.h>

#include <cfloat>
#include <cmath>

struct tolua_Error;

#include <string>
#include <unordered_map>
#include <vector>

// Run-time type name of an engine class (its mangled name, such as "N5stage4NodeE") to
// its script type name ("st.Node"). Cleared at stack start, filled by class registrations.
extern std::unordered_map<std::string, std::string> g_luaType;
// Script class name without module ("Node") to its full script type name ("st.Node").
extern std::unordered_map<std::string, std::string> g_typeCast;

namespace stage {
struct Uniform;
struct VertexAttrib;
struct PhysicsMaterial;
struct PhysicsRayCastInfo;
struct PhysicsContactData;
struct MeshVertexAttrib;
}  // namespace stage

// ---- from script values ----

// Numbers and numeric texts.
bool luaval_to_int32(lua_State* L, int lo, int* out);
// Clamped to 0 .. 2^32 - 1.
bool luaval_to_uint32(lua_State* L, int lo, unsigned int* out);
// The low 16 bits of the integer part.
bool luaval_to_uint16(lua_State* L, int lo, unsigned short* out);
bool luaval_to_long(lua_State* L, int lo, long* out);
bool luaval_to_ssize(lua_State* L, int lo, ssize_t* out);
bool luaval_to_number(lua_State* L, int lo, double* out);
// A boolean, or nil as false.
bool luaval_to_boolean(lua_State* L, int lo, bool* out);
// A text, a number as Lua's text form of it, or nil as the empty text.
bool luaval_to_std_string(lua_State* L, int lo, std::string* out);

// Tables with named number fields; absent fields give 0. False for anything but a table.
bool luaval_to_vec2(lua_State* L, int lo, stage::Vec2* out);
bool luaval_to_vec3(lua_State* L, int lo, stage::Vec3* out);
bool luaval_to_vec4(lua_State* L, int lo, stage::Vec4* out);
bool luaval_to_size(lua_State* L, int lo, stage::Size* out);
bool luaval_to_rect(lua_State* L, int lo, stage::Rect* out);
bool luaval_to_color3b(lua_State* L, int lo, stage::Color3B* out);
bool luaval_to_color4b(lua_State* L, int lo, stage::Color4B* out);
bool luaval_to_color4f(lua_State* L, int lo, stage::Color4F* out);
bool luaval_to_affinetransform(lua_State* L, int lo, stage::AffineTransform* out);
bool luaval_to_physics_material(lua_State* L, int lo, stage::PhysicsMaterial* out);

// A font description: "Arial", size 32, white, no shadow and no stroke unless given.
bool luaval_to_fontdefinition(lua_State* L, int lo, stage::FontDefinition* out);
// A TrueType configuration. The custom glyph text is interned for the life of the
// process, so the configuration may outlive the script's table.
bool luaval_to_ttfconfig(lua_State* L, int lo, stage::_ttfConfig* out);
// Up to 16 numbers into the matrix's floats in storage order; later floats unchanged.
bool luaval_to_mat4(lua_State* L, int lo, stage::Mat4* out);
// An array of point tables into a new[] array that the caller frees with delete[]. An
// empty table succeeds without writing; an element that is not a table fails.
bool luaval_to_array_of_vec2(lua_State* L, int lo, stage::Vec2** points, int* count);
// Elements 1 to the length; elements of other kinds are skipped.
bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* out);
bool luaval_to_std_vector_int(lua_State* L, int lo, std::vector<int>* out);
bool luaval_to_std_vector_float(lua_State* L, int lo, std::vector<float>* out);

// Variant values. A table is a vector when its element 1 is not nil, else a map; numbers
// become texts. A table that contains itself, or nests deeper than the conversions
// allow, makes the conversion fail and leaves out unchanged.
bool luaval_to_stvalue(lua_State* L, int lo, stage::Value* out);
// Appends elements 1 to the length; nil elements are skipped.
bool luaval_to_stvaluevector(lua_State* L, int lo, stage::ValueVector* out);
// Entries under text keys, and under number keys by their text form.
bool luaval_to_stvaluemap(lua_State* L, int lo, stage::ValueMap* out);
// As the map, each key text read as an integer the way atoi does ('12' 12, 'x' 0),
// clamped to the int range.
bool luaval_to_stvaluemapintkey(lua_State* L, int lo, stage::ValueMapIntKey* out);
// Appends the argc arguments after self (positions 2 to argc + 1) as vector elements.
bool luavals_variadic_to_stvaluevector(lua_State* L, int argc, stage::ValueVector* out);

// True for nil, for an object of type or of a type derived from it, and, when def is
// non-zero, for a position above the stack top. Otherwise false, and err (when given)
// names the position and the type for tolua_error.
bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err = nullptr);
// The engine address that the object at lo holds; null for nil, for a destroyed object
// and for anything that is no object. Test the type with luaval_is_usertype first.
void* luaval_to_usertype_address(lua_State* L, int lo);

// ---- to script values ----

void vec2_to_luaval(lua_State* L, const stage::Vec2& vec2);
void vec3_to_luaval(lua_State* L, const stage::Vec3& vec3);
void size_to_luaval(lua_State* L, const stage::Size& size);
void rect_to_luaval(lua_State* L, const stage::Rect& rect);
void color3b_to_luaval(lua_State* L, const stage::Color3B& color);
void color4b_to_luaval(lua_State* L, const stage::Color4B& color);
void color4f_to_luaval(lua_State* L, const stage::Color4F& color);
void affinetransform_to_luaval(lua_State* L, const stage::AffineTransform& transform);
void physics_material_to_luaval(lua_State* L, const stage::PhysicsMaterial& material);
void blendfunc_to_luaval(lua_State* L, const stage::BlendFunc& func);
void ttfconfig_to_luaval(lua_State* L, const stage::_ttfConfig& config);
void uniform_to_luaval(lua_State* L, const stage::Uniform& uniform);
void vertexattrib_to_luaval(lua_State* L, const stage::VertexAttrib& attrib);
void mesh_vertex_attrib_to_luaval(lua_State* L, const stage::MeshVertexAttrib& attrib);
void fontdefinition_to_luaval(lua_State* L, const stage::FontDefinition& definition);
// The 16 floats at keys 1 to 16 in storage order.
void mat4_to_luaval(lua_State* L, const stage::Mat4& mat);
// Point tables at keys 1 to count (a null array or a count below 1 gives an empty table).
void vec2_array_to_luaval(lua_State* L, const stage::Vec2* points, int count);
void stvector_std_string_to_luaval(lua_State* L, const std::vector<std::string>& strings);
// The bytes as numbers 0 to 255 at keys 1 to length (an empty table for none).
void bytes_to_luaval(lua_State* L, const unsigned char* bytes, size_t length);
// "shape" (the shape object, or nil), "start", "ended", "contact", "normal", "fraction".
void physics_raycastinfo_to_luaval(lua_State* L, const stage::PhysicsRayCastInfo& info);
// "points" (count clamped to 0..POINT_MAX), "normal", "POINT_MAX". Null data: nothing.
void physics_contactdata_to_luaval(lua_State* L, const stage::PhysicsContactData* data);

// Pushes one value, except for an empty or byte value, which push nothing.
void stvalue_to_luaval(lua_State* L, const stage::Value& value);
// A script number as a float field reads it: finite values beyond the float range clamp.
// Inline: the colour and vector reads call it per field.
inline float luaNumberToFloat(double number) {
    if (number > FLT_MAX && number != HUGE_VAL) return FLT_MAX;
    if (number < -FLT_MAX && number != -HUGE_VAL) return -FLT_MAX;
    return static_cast<float>(number);
}
// Elements at keys 1, 2, 3; empty and byte elements are skipped without leaving a hole.
void stvaluevector_to_luaval(lua_State* L, const stage::ValueVector& values);
// Entries under their text keys; empty and byte values are left out.
void stvaluemap_to_luaval(lua_State* L, const stage::ValueMap& values);
// Entries under the decimal texts of their keys; empty and byte values are left out.
void stvaluemapintkey_to_luaval(lua_State* L, const stage::ValueMapIntKey& values);
