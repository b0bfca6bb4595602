// The `*_to_luaval` half of LuaBasicConversions.h: engine values pushed to scripts.

#include "stage/3d/MeshVertexAttrib.h"
#include "stage/physics/PhysicsContactData.h"
#include "stage/physics/PhysicsMaterial.h"
#include "stage/physics/PhysicsRayCastInfo.h"
#include "stage/renderer/GLProgram.h"
#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

// Shapes exist only once the physics area is built; until then a ray cast result can
// hold no shape and "shape" is always nil.
#if __has_include("stage/physics/PhysicsShape.h")
#include "stage/physics/PhysicsShape.h"
// Tested again in physics_raycastinfo_to_luaval: the branch that pushes a shape needs the complete
// PhysicsShape type to convert it to a Ref, so it is compiled only when this header was found.
#define STAGE_HAS_PHYSICS_SHAPE 1
#endif

#include <climits>
#include <initializer_list>
#include <string>
#include <utility>

using namespace stage;

namespace {

// Deepest variant nesting pushed; deeper containers are left out like empty values.
constexpr int kMaxPushedNesting = 200;

// A new table of the named numbers, written in the given order.
void pushNumberFields(lua_State* L, std::initializer_list<std::pair<const char*, double>> fields) {
    // The hash part is sized for the exact number of fields, so filling the table does not make it
    // grow.
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (const auto& field : fields) {
        lua_pushstring(L, field.first);
        lua_pushnumber(L, field.second);
        lua_rawset(L, -3);
    }
}

// The table must be on top of the stack. After the two pushes it lies at -3, and lua_rawset pops
// key and value, so it is on top again for the next field. The other field setters below rely on
// the same layout.
void setNumber(lua_State* L, const char* key, double value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void setBoolean(lua_State* L, const char* key, bool value) {
    lua_pushstring(L, key);
    lua_pushboolean(L, value);
    lua_rawset(L, -3);
}

void setString(lua_State* L, const char* key, const std::string& value) {
    lua_pushstring(L, key);
    // Pushed by length, so zero bytes inside the text reach the script instead of ending it early.
    lua_pushlstring(L, value.data(), value.size());
    lua_rawset(L, -3);
}

// Pushes key, then calls push for the value, then stores it in the table below.
template <class Push>
void setTable(lua_State* L, const char* key, Push push) {
    lua_pushstring(L, key);
    // push must leave exactly one value above the key. With none or two, index -3 would no longer
    // be the table and lua_rawset would work on the wrong slots.
    push();
    lua_rawset(L, -3);
}

// A shader uniform or attribute: its slot under slotKey, then "size", "type", "name".
void pushShaderRecord(lua_State* L, const char* slotKey, double slot, double size, double type,
                      const std::string& name) {
    lua_createtable(L, 0, 4);
    setNumber(L, slotKey, slot);
    setNumber(L, "size", size);
    setNumber(L, "type", type);
    setString(L, "name", name);
}

// Declared ahead because pushValue and the three container functions below call each other. depth
// counts the containers around a value: the outermost one has depth 0, its elements depth 1. Each
// container function leaves exactly one new table on the stack.
bool pushValue(lua_State* L, const Value& value, int depth);

void pushVector(lua_State* L, const ValueVector& values, int depth) {
    lua_createtable(L, static_cast<int>(values.size()), 0);
    int index = 1;
    for (const Value& value : values) {
        // The index advances only when a value was pushed, so elements 5, empty, 7 arrive as 5 at
        // key 1 and 7 at key 2. Script positions can therefore be lower than the engine's.
        if (pushValue(L, value, depth + 1)) lua_rawseti(L, -2, index++);
    }
}

void pushMap(lua_State* L, const ValueMap& values, int depth) {
    lua_createtable(L, 0, static_cast<int>(values.size()));
    for (const auto& entry : values) {
        // The key goes first because lua_rawset expects it beneath the value. It is on the stack
        // before it is known whether the value can be pushed at all.
        lua_pushlstring(L, entry.first.data(), entry.first.size());
        if (pushValue(L, entry.second, depth + 1)) {
            lua_rawset(L, -3);
        } else {
            // No value was pushed, so only the key is on top. It has to go, or the next entry
            // would find the table one slot too deep.
            lua_pop(L, 1);
        }
    }
}

void pushIntKeyMap(lua_State* L, const ValueMapIntKey& values, int depth) {
    lua_createtable(L, 0, static_cast<int>(values.size()));
    for (const auto& entry : values) {
        // The key becomes a text: an entry under 7 is read in the script as t["7"], while t[7]
        // gives nil.
        lua_pushfstring(L, "%d", entry.first);
        if (pushValue(L, entry.second, depth + 1)) {
            lua_rawset(L, -3);
        } else {
            lua_pop(L, 1);
        }
    }
}

// Pushes one value and returns true, or pushes nothing for an empty or byte value (and
// for a container nested deeper than kMaxPushedNesting).
bool pushValue(lua_State* L, const Value& value, int depth) {
    switch (value.getType()) {
        case Value::Type::INTEGER:
            lua_pushinteger(L, value.asInt());
            return true;
        case Value::Type::FLOAT:
        // Both floating kinds share one path, since a Lua number is pushed from a double.
        case Value::Type::DOUBLE:
            lua_pushnumber(L, value.asDouble());
            return true;
        case Value::Type::BOOLEAN:
            lua_pushboolean(L, value.asBool());
            return true;
        case Value::Type::STRING: {
            const std::string text = value.asString();
            lua_pushlstring(L, text.data(), text.size());
            return true;
        }
        case Value::Type::VECTOR:
        case Value::Type::MAP:
        case Value::Type::INT_KEY_MAP:
            // Every open level keeps its table, and for maps also the pending key, on the stack,
            // so deep nesting outgrows the slots a C function starts with. Four slots cover a new
            // table, a key and a plain value; nested containers ask again for themselves.
            // lua_checkstack reports failure instead of raising, and the container is then left
            // out. Depths 0 to 200 pass, which makes 201 nested levels at most.
            if (depth > kMaxPushedNesting || !lua_checkstack(L, 4)) return false;
            if (value.getType() == Value::Type::VECTOR) {
                pushVector(L, value.asValueVector(), depth);
            } else if (value.getType() == Value::Type::MAP) {
                pushMap(L, value.asValueMap(), depth);
            } else {
                pushIntKeyMap(L, value.asIntKeyMap(), depth);
            }
            return true;
        case Value::Type::NONE:
        case Value::Type::BYTE:
            // Nothing is on the stack at this point. The false result tells a vector to keep its
            // index and a map to drop the key it has already pushed.
            return false;
    }
    // Reached only by a type outside the cases above, which is treated like an empty value.
    return false;
}

}  // namespace

void vec2_to_luaval(lua_State* L, const Vec2& vec2) {
    if (!L) return;
    pushNumberFields(L, {{"x", vec2.x}, {"y", vec2.y}});
}

void vec3_to_luaval(lua_State* L, const Vec3& vec3) {
    if (!L) return;
    pushNumberFields(L, {{"x", vec3.x}, {"y", vec3.y}, {"z", vec3.z}});
}

void size_to_luaval(lua_State* L, const Size& size) {
    if (!L) return;
    pushNumberFields(L, {{"width", size.width}, {"height", size.height}});
}

void rect_to_luaval(lua_State* L, const Rect& rect) {
    if (!L) return;
    pushNumberFields(
        L, {{"x", rect.origin.x}, {"y", rect.origin.y}, {"width", rect.size.width}, {"height", rect.size.height}});
}

void color3b_to_luaval(lua_State* L, const Color3B& color) {
    if (!L) return;
    // Channels are passed on as stored, without scaling; the same holds for the other two colour
    // pushes.
    pushNumberFields(L, {{"r", color.r}, {"g", color.g}, {"b", color.b}});
}

void color4b_to_luaval(lua_State* L, const Color4B& color) {
    if (!L) return;
    pushNumberFields(L, {{"r", color.r}, {"g", color.g}, {"b", color.b}, {"a", color.a}});
}

void color4f_to_luaval(lua_State* L, const Color4F& color) {
    if (!L) return;
    pushNumberFields(L, {{"r", color.r}, {"g", color.g}, {"b", color.b}, {"a", color.a}});
}

void affinetransform_to_luaval(lua_State* L, const AffineTransform& transform) {
    if (!L) return;
    pushNumberFields(L, {{"a", transform.a},
                         {"b", transform.b},
                         {"c", transform.c},
                         {"d", transform.d},
                         {"tx", transform.tx},
                         {"ty", transform.ty}});
}

void physics_material_to_luaval(lua_State* L, const PhysicsMaterial& material) {
    if (!L) return;
    pushNumberFields(L, {{"density", material.density},
                         {"restitution", material.restitution},
                         {"friction", material.friction}});
}

void blendfunc_to_luaval(lua_State* L, const BlendFunc& func) {
    if (!L) return;
    pushNumberFields(L, {{"src", func.src}, {"dst", func.dst}});
}

void ttfconfig_to_luaval(lua_State* L, const _ttfConfig& config) {
    if (!L) return;
    lua_createtable(L, 0, 6);
    setString(L, "fontFilePath", config.fontFilePath);
    setNumber(L, "fontSize", config.fontSize);
    setNumber(L, "glyphs", static_cast<int>(config.glyphs));
    // customGlyphs may be null, and a std::string must not be built from a null pointer. The
    // script gets an empty text then and cannot tell it from a set but empty one.
    setString(L, "customGlyphs", config.customGlyphs ? config.customGlyphs : "");
    setBoolean(L, "distanceFieldEnabled", config.distanceFieldEnabled);
    setNumber(L, "outlineSize", config.outlineSize);
}

void uniform_to_luaval(lua_State* L, const Uniform& uniform) {
    if (L) pushShaderRecord(L, "location", uniform.location, uniform.size, uniform.type, uniform.name);
}

void vertexattrib_to_luaval(lua_State* L, const VertexAttrib& attrib) {
    if (L) pushShaderRecord(L, "index", attrib.index, attrib.size, attrib.type, attrib.name);
}

void mesh_vertex_attrib_to_luaval(lua_State* L, const MeshVertexAttrib& attrib) {
    if (!L) return;
    pushNumberFields(L, {{"size", attrib.size},
                         {"type", attrib.type},
                         {"vertexAttrib", attrib.vertexAttrib},
                         {"attribSizeBytes", attrib.attribSizeBytes}});
}

void fontdefinition_to_luaval(lua_State* L, const FontDefinition& definition) {
    if (!L) return;
    lua_createtable(L, 0, 13);
    setString(L, "fontName", definition.fontName);
    setNumber(L, "fontSize", definition.fontSize);
    setNumber(L, "fontAlignmentH", static_cast<int>(definition.fontAlignmentH));
    setNumber(L, "fontAlignmentV", static_cast<int>(definition.fontAlignmentV));
    // The colour and size pushes add one new table each, which is what setTable needs. They push
    // nothing for a null L, so the test at the top of this function also protects the key and
    // value layout here.
    setTable(L, "fontFillColor", [&] { color3b_to_luaval(L, definition.fontFillColor); });
    setTable(L, "fontDimensions", [&] { size_to_luaval(L, definition.fontDimensions); });
    setBoolean(L, "shadowEnabled", definition.shadowEnabled);
    setTable(L, "shadowOffset", [&] { size_to_luaval(L, definition.shadowOffset); });
    setNumber(L, "shadowBlur", definition.shadowBlur);
    setNumber(L, "shadowOpacity", definition.shadowOpacity);
    setBoolean(L, "strokeEnabled", definition.strokeEnabled);
    setTable(L, "strokeColor", [&] { color3b_to_luaval(L, definition.strokeColor); });
    setNumber(L, "strokeSize", definition.strokeSize);
}

void mat4_to_luaval(lua_State* L, const Mat4& mat) {
    if (!L) return;
    lua_createtable(L, 16, 0);
    for (int i = 0; i < 16; ++i) {
        lua_pushnumber(L, mat.m[i]);
        // Lua arrays start at 1: m[0] goes to key 1 and m[15] to key 16.
        lua_rawseti(L, -2, i + 1);
    }
}

void vec2_array_to_luaval(lua_State* L, const Vec2* points, int count) {
    if (!L) return;
    // A null array is treated as count 0 whatever count says, so the loop never reads points. A
    // negative count is raised to 0 before it serves as the table size.
    if (!points || count < 0) count = 0;
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i) {
        vec2_to_luaval(L, points[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

void stvector_std_string_to_luaval(lua_State* L, const std::vector<std::string>& strings) {
    if (!L) return;
    lua_createtable(L, static_cast<int>(strings.size()), 0);
    int index = 1;
    for (const std::string& text : strings) {
        lua_pushlstring(L, text.data(), text.size());
        // lua_rawseti pops the text, which leaves the table on top for the next round.
        lua_rawseti(L, -2, index++);
    }
}

void physics_raycastinfo_to_luaval(lua_State* L, const PhysicsRayCastInfo& info) {
    if (!L) return;
    lua_createtable(L, 0, 6);
    // The lambda pushes one value on either path, an object or nil. Storing nil creates no entry,
    // so a loop with pairs does not meet "shape" when there is none, although reading the field
    // still gives nil.
    setTable(L, "shape", [&] {
#ifdef STAGE_HAS_PHYSICS_SHAPE
        if (info.shape) {
            // Converted to Ref first, so that the id, the script id slot and the address handed
            // over all belong to the same Ref part of the object.
            Ref* shape = info.shape;
            toluafix_pushusertype_stobject(L, static_cast<int>(shape->_ID), &shape->_luaID, shape, "st.PhysicsShape");
            // Leaves only the lambda. Without it the nil below would be pushed as a second value.
            return;
        }
#endif
        lua_pushnil(L);
    });
    setTable(L, "start", [&] { vec2_to_luaval(L, info.start); });
    // The key differs from the field name because end is a reserved word in Lua and info.end would
    // not parse in a script.
    setTable(L, "ended", [&] { vec2_to_luaval(L, info.end); });
    setTable(L, "contact", [&] { vec2_to_luaval(L, info.contact); });
    setTable(L, "normal", [&] { vec2_to_luaval(L, info.normal); });
    setNumber(L, "fraction", info.fraction);
}

namespace {
// Byte count from which bytes_to_luaval makes the collector take a step; shorter arrays leave it
// alone. The step is given in kilobytes: 16 times the size, divided by 1024, is size / 64. So 4096
// bytes ask for 64 and 65536 bytes for 1024, the megabyte that table takes.
constexpr int kByteTableCollectStep = 4096;
}

void bytes_to_luaval(lua_State* L, const unsigned char* bytes, size_t length) {
    if (!L) return;
    // Compared as size_t before the cast, since a larger length would not fit the int that the
    // table size and the keys use. Bytes beyond INT_MAX are dropped.
    const int size = length > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
    lua_createtable(L, size, 0);
    for (int i = 0; i < size; ++i) {
        lua_pushinteger(L, bytes[i]);
        lua_rawseti(L, -2, i + 1);
    }
    // A byte table takes 16 times the bytes. Paying the collector for it now lets the next
    // large table reuse the memory of dead ones instead of growing the heap (and touching
    // fresh pages) until the next full cycle: a 64 KB message costs several times less.
    if (size >= kByteTableCollectStep) lua_gc(L, LUA_GCSTEP, static_cast<int>(size / 64));
}

void physics_contactdata_to_luaval(lua_State* L, const PhysicsContactData* data) {
    if (!L || !data) return;
    // The count is only trusted within the points the record has room for.
    int count = data->count;
    // The clamping has to come before the "points" push below, whose lambda reads count: -1 gives
    // an empty table, and a count above POINT_MAX reads no further than the last slot of points.
    if (count < 0) count = 0;
    if (count > PhysicsContactData::POINT_MAX) count = PhysicsContactData::POINT_MAX;
    lua_createtable(L, 0, 3);
    setTable(L, "points", [&] { vec2_array_to_luaval(L, data->points, count); });
    setTable(L, "normal", [&] { vec2_to_luaval(L, data->normal); });
    // The capacity, not the number of points in this contact; scripts get that from the length of
    // "points".
    setNumber(L, "POINT_MAX", PhysicsContactData::POINT_MAX);
}

void stvalue_to_luaval(lua_State* L, const Value& value) {
    // The result of pushValue is dropped, so a caller that must know whether a value arrived has
    // to compare the stack top before and after.
    if (L) pushValue(L, value, 0);
}

void stvaluevector_to_luaval(lua_State* L, const ValueVector& values) {
    // Starts at depth 0, as a vector inside a Value does, but skips the stack check in pushValue.
    // The caller must have a few free slots for the outermost table and its entries; containers
    // inside it are checked. The two map pushes below work the same way.
    if (L) pushVector(L, values, 0);
}

void stvaluemap_to_luaval(lua_State* L, const ValueMap& values) {
    if (L) pushMap(L, values, 0);
}

void stvaluemapintkey_to_luaval(lua_State* L, const ValueMapIntKey& values) {
    if (L) pushIntKeyMap(L, values, 0);
}
