/*
 * Converts Lua arguments into the values, arrays and structs that the renderer's classes take. The
 * bindings share one pattern: find self, check the argument count, convert, then call the engine;
 * a failed check returns no value and raises no error here. Templates carry the repeated work:
 * setUniformArray for the six array setters, setBlendFunc for the eight blending classes and
 * pushShaderRecord for the two lookups by name. Tables are copied into vectors before the engine
 * sees them, so no engine call reads the Lua stack.
 */
#include "stage/scripting/lua-bindings/manual/LuaGLOverrides.h"

#include "stage/particles/ParticleBatchNode.h"
#include "stage/particles/ParticleSystem.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/Texture2D.h"
#include "stage/scene/AtlasNode.h"
#include "stage/scene/DrawNode.h"
#include "stage/scene/LayerColor.h"
#include "stage/scene/MotionStreak.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteBatchNode.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace lw = stage::lua_words;

namespace {

// A number argument as an unsigned 32-bit value (truncated, clamped); 0 for anything else.
unsigned int uintAt(lua_State* L, int lo) {
    unsigned int value = 0;
    luaval_to_uint32(L, lo, &value);
    return value;
}

// Field key of the table at lo as an element: floats rounded, integers truncated (clamped
// to 32 bits). A missing or non-number field gives 0.
template <class Element>
Element fieldAt(lua_State* L, int lo, int key) {
    // Reads the entry without metamethods. Both branches reach the pop below, so long loops over a
    // table do not grow the Lua stack.
    lua_rawgeti(L, lo, key);
    Element value = 0;
    if constexpr (std::is_integral_v<Element>) {
        int number = 0;
        luaval_to_int32(L, -1, &number);
        value = number;
    } else {
        value = static_cast<Element>(lua_tonumber(L, -1));
    }
    lua_pop(L, 1);
    return value;
}

// The array setters' (location, values, count). The buffer holds perElement × count
// elements; count is refused when that size overflows or when the program's uniform at
// location holds fewer items (an unknown location holds none). Missing values stay 0.
template <class Element>
bool readUniformArray(lua_State* L, stage::GLProgram* program, size_t perElement, GLint* location,
                      std::vector<Element>* values, unsigned int* count) {
    // The location, table and count sit at 2, 3 and 4 because self is at 1, while luaArgumentCount
    // leaves self out.
    if (stage::luaArgumentCount(L) != 3 || !luaval_to_int32(L, 2, location) || !luaval_to_uint32(L, 4, count) ||
        !lua_istable(L, 3))
        return false;
    size_t capacity = 0;
    for (const auto& entry : program->getUniforms()) {
        // A negative size is raised to 0 before the cast, since as a size_t it would turn into a
        // huge capacity. For a uniform array of 8 items, count 8 passes and count 9 is refused
        // below.
        if (entry.second.location == *location) capacity = static_cast<size_t>(std::max(entry.second.size, 0));
    }
    if (*count > capacity) return false;
    // Tested by division, because the product itself could wrap around and pass a comparison.
    if (*count > std::numeric_limits<size_t>::max() / perElement) return false;
    const size_t total = perElement * *count;
    values->assign(total, 0);
    // Lua arrays start at 1, so element 0 comes from key 1. With 9 numbers per matrix and count 2,
    // keys 1 to 18 are read.
    for (size_t i = 0; i < total; ++i) (*values)[i] = fieldAt<Element>(L, 3, static_cast<int>(i + 1));
    return true;
}

template <class Element>
int setUniformArray(lua_State* L, size_t perElement,
                    void (stage::GLProgram::*setter)(GLint, const Element*, unsigned int)) {
    auto* self = lw::self<stage::GLProgram>(L, "st.GLProgram");
    GLint location = 0;
    unsigned int count = 0;
    std::vector<Element> values;
    // The setter gets the number of items, not of single numbers: two 3×3 matrices pass 18 floats
    // and the count 2. The vector is destroyed on return, so the pointer is valid only during the
    // call.
    if (!self || !readUniformArray(L, self, perElement, &location, &values, &count)) return 0;
    (self->*setter)(location, values.data(), count);
    return 0;
}

// setBlendFunc (src, dst) of any class with a setBlendFunc(const BlendFunc&).
template <class T>
int setBlendFunc(lua_State* L, const char* type) {
    auto* self = lw::self<T>(L, type);
    int src = 0, dst = 0;
    // Both factors must convert before the object is touched, so a bad second argument cannot
    // leave half a blend function set.
    if (!self || stage::luaArgumentCount(L) != 2 || !luaval_to_int32(L, 2, &src) || !luaval_to_int32(L, 3, &dst)) return 0;
    self->setBlendFunc(stage::BlendFunc{static_cast<uint32_t>(src), static_cast<uint32_t>(dst)});
    return 0;
}

// Looks up a record by name through the given member function and hands it to the matching push
// function. An unknown name gives nil, while a call with wrong arguments gives no value at all.
template <class Record>
int pushShaderRecord(lua_State* L, Record* (stage::GLProgram::*find)(const std::string&),
                     void (*push)(lua_State*, const Record&)) {
    auto* self = lw::self<stage::GLProgram>(L, "st.GLProgram");
    std::string name;
    if (!self || stage::luaArgumentCount(L) != 1 || !luaval_to_std_string(L, 2, &name)) return 0;
    Record* record = (self->*find)(name);
    if (record)
        push(L, *record);
    else
        lua_pushnil(L);
    return 1;
}

}  // namespace

int tolua_stage_GLProgram_create(lua_State* L) {
    // The class table counts as argument 1, so 3 means exactly two file names.
    if (!stage::luaIsClassTable(L, "st.GLProgram") || lua_gettop(L) != 3) return 0;
    std::string vertexFile, fragmentFile;
    // The conversion results are not tested; the call goes on to initWithFilenames either way.
    luaval_to_std_string(L, 2, &vertexFile);
    luaval_to_std_string(L, 3, &fragmentFile);
    auto* program = lw::construct<stage::GLProgram>();
    if (!program) return 0;
    program->initWithFilenames(vertexFile, fragmentFile);  // returned even when it fails
    object_to_luaval(L, "st.GLProgram", program);
    return 1;
}

int tolua_stage_GLProgram_getProgram(lua_State* L) {
    auto* self = lw::self<stage::GLProgram>(L, "st.GLProgram");
    if (!self || stage::luaArgumentCount(L) != 0) return 0;
    lua_pushnumber(L, self->getProgram());
    return 1;
}

// The number of arguments picks the setter. Location plus two numbers gives n = 3, so n - 1 = 2
// floats are read and setUniformLocationWith2f is called. Values that are not numbers count as 0.
int tolua_stage_GLProgram_setUniformLocationF32(lua_State* L) {
    auto* self = lw::self<stage::GLProgram>(L, "st.GLProgram");
    const int n = stage::luaArgumentCount(L);
    if (!self || n < 2 || n > 5) return 0;
    int location = 0;
    luaval_to_int32(L, 2, &location);
    // Four slots match the upper limit of n = 5 checked above, since one argument is the location.
    float f[4] = {};
    for (int i = 0; i < n - 1; ++i) f[i] = static_cast<float>(tolua_tonumber(L, 3 + i, 0));
    switch (n - 1) {
    case 1: self->setUniformLocationWith1f(location, f[0]); break;
    case 2: self->setUniformLocationWith2f(location, f[0], f[1]); break;
    case 3: self->setUniformLocationWith3f(location, f[0], f[1], f[2]); break;
    default: self->setUniformLocationWith4f(location, f[0], f[1], f[2], f[3]); break;
    }
    return 0;
}

int tolua_stage_GLProgram_getUniform(lua_State* L) {
    return pushShaderRecord<stage::Uniform>(L, &stage::GLProgram::getUniform, uniform_to_luaval);
}

int tolua_stage_GLProgram_getVertexAttrib(lua_State* L) {
    return pushShaderRecord<stage::VertexAttrib>(L, &stage::GLProgram::getVertexAttrib, vertexattrib_to_luaval);
}

// A 2×2 matrix takes 4 numbers, so a count of 3 reads 12 table entries.
int tolua_stage_GLProgram_setUniformLocationWithMatrix2fv(lua_State* L) {
    return setUniformArray<GLfloat>(L, 4, &stage::GLProgram::setUniformLocationWithMatrix2fv);
}

int tolua_stage_GLProgram_setUniformLocationWithMatrix3fv(lua_State* L) {
    return setUniformArray<GLfloat>(L, 9, &stage::GLProgram::setUniformLocationWithMatrix3fv);
}

int tolua_stage_GLProgram_setUniformLocationWithMatrix4fv(lua_State* L) {
    return setUniformArray<GLfloat>(L, 16, &stage::GLProgram::setUniformLocationWithMatrix4fv);
}

// The GLint element type selects the integer branch of fieldAt, so an entry of 2.7 arrives as 2.
int tolua_stage_GLProgram_setUniformLocationWith2iv(lua_State* L) {
    return setUniformArray<GLint>(L, 2, &stage::GLProgram::setUniformLocationWith2iv);
}

int tolua_stage_GLProgram_setUniformLocationWith3iv(lua_State* L) {
    return setUniformArray<GLint>(L, 3, &stage::GLProgram::setUniformLocationWith3iv);
}

int tolua_stage_GLProgram_setUniformLocationWith4iv(lua_State* L) {
    return setUniformArray<GLint>(L, 4, &stage::GLProgram::setUniformLocationWith4iv);
}

// Takes (name, size, type, normalized, stride) followed by either a byte offset or a table and its
// count. The argument count alone, 6 or 7, decides which form is meant.
int tolua_stage_GLProgramState_setVertexAttribPointer(lua_State* L) {
    auto* self = lw::self<stage::GLProgramState>(L, "st.GLProgramState");
    const int n = stage::luaArgumentCount(L);
    if (!self || (n != 6 && n != 7)) return 0;
    std::string name;
    int size = 0, stride = 0;
    unsigned int type = 0;
    bool normalized = false;
    // Both forms refuse an attribute description of the wrong kinds.
    if (!luaval_to_std_string(L, 2, &name) || !luaval_to_int32(L, 3, &size) || !luaval_to_uint32(L, 4, &type) ||
        !luaval_to_boolean(L, 5, &normalized) || !luaval_to_int32(L, 6, &stride))
        return 0;
    if (n == 7) {
        int count = 0;
        // The table length must equal count exactly; a longer table is refused as well as a
        // shorter one. A negative count is ruled out before the cast to size_t.
        if (!luaval_to_int32(L, 8, &count) || !lua_istable(L, 7) || count < 0 ||
            lua_objlen(L, 7) != static_cast<size_t>(count))
            return 0;
        std::vector<GLfloat> values(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) values[i] = fieldAt<GLfloat>(L, 7, i + 1);
        // The attribute owns the copy: it stays valid for every draw that uses it.
        self->setVertexAttribPointer(name, size, type, normalized, stride, std::move(values));
        return 0;
    }
    int offset = 0;
    // Offset 0 is the start of the buffer; with three 4-byte floats in front of the attribute it
    // would be 12.
    if (!luaval_to_int32(L, 7, &offset) || offset < 0) return 0;
    // A byte offset into the vertex buffer bound at draw time.
    self->setVertexAttribPointer(name, size, type, normalized, stride,
                                 reinterpret_cast<GLvoid*>(static_cast<uintptr_t>(offset)));
    return 0;
}

int tolua_stage_Texture2D_setTexParameters(lua_State* L) {
    auto* self = lw::self<stage::Texture2D>(L, "st.Texture2D");
    if (!self || stage::luaArgumentCount(L) != 4) return 0;
    // The four numbers fill the struct in the order of its fields, so the order of the script
    // arguments depends on that declaration.
    stage::Texture2D::_TexParams params{uintAt(L, 2), uintAt(L, 3), uintAt(L, 4), uintAt(L, 5)};
    self->setTexParameters(params);
    return 0;
}

// Takes (points, count, fill, borderWidth, border). Everything is converted before the single draw
// call, so a bad point or colour draws nothing instead of part of a polygon.
int tolua_stage_DrawNode_drawPolygon(lua_State* L) {
    auto* self = lw::self<stage::DrawNode>(L, "st.DrawNode");
    if (!self || stage::luaArgumentCount(L) != 5) return 0;
    const unsigned int count = uintAt(L, 3);
    // Only the first count points are used; a table too short for count draws nothing,
    // so nothing is allocated for a count the table cannot fill.
    if (count == 0 || !lua_istable(L, 2) || lua_objlen(L, 2) < count ||
        count > static_cast<unsigned int>(std::numeric_limits<int>::max()))
        return 0;
    std::vector<stage::Vec2> points(count);
    for (unsigned int i = 0; i < count; ++i) {
        lua_rawgeti(L, 2, static_cast<int>(i + 1));
        // Passes the absolute index of the point's table. An index of -1 would mean a different
        // value as soon as the conversion pushed something.
        const bool converted = lua_istable(L, -1) && luaval_to_vec2(L, lua_gettop(L), &points[i]);
        lua_pop(L, 1);
        // Placed after the pop so that the early return also leaves the stack balanced.
        if (!converted) return 0;
    }
    stage::Color4F fill, border;
    if (!luaval_to_color4f(L, 4, &fill) || !luaval_to_color4f(L, 6, &border)) return 0;
    const float borderWidth = static_cast<float>(tolua_tonumber(L, 5, 0));
    self->drawPolygon(points.data(), static_cast<int>(count), fill, borderWidth, border);
    return 0;
}

// The template argument and the class name must describe the same class: the name is what self is
// checked against, the template argument is the type it is used as.
int tolua_stage_DrawNode_setBlendFunc(lua_State* L) { return setBlendFunc<stage::DrawNode>(L, "st.DrawNode"); }

int tolua_stage_Sprite_setBlendFunc(lua_State* L) { return setBlendFunc<stage::Sprite>(L, "st.Sprite"); }

int tolua_stage_LayerColor_setBlendFunc(lua_State* L) { return setBlendFunc<stage::LayerColor>(L, "st.LayerColor"); }

int tolua_stage_SpriteBatchNode_setBlendFunc(lua_State* L) {
    return setBlendFunc<stage::SpriteBatchNode>(L, "st.SpriteBatchNode");
}

int tolua_stage_MotionStreak_setBlendFunc(lua_State* L) {
    return setBlendFunc<stage::MotionStreak>(L, "st.MotionStreak");
}

int tolua_stage_AtlasNode_setBlendFunc(lua_State* L) { return setBlendFunc<stage::AtlasNode>(L, "st.AtlasNode"); }

int tolua_stage_ParticleSystem_setBlendFunc(lua_State* L) {
    return setBlendFunc<stage::ParticleSystem>(L, "st.ParticleSystem");
}

int tolua_stage_ParticleBatchNode_setBlendFunc(lua_State* L) {
    return setBlendFunc<stage::ParticleBatchNode>(L, "st.ParticleBatchNode");
}
