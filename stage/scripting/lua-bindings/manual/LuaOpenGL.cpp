#include "stage/scripting/lua-bindings/manual/LuaOpenGL.h"

#include "stage/renderer/GLStateCache.h"
#include "stage/scripting/lua-bindings/manual/GLDataSizes.h"
#include "stage/scripting/lua-bindings/manual/LuaBindingConventions.h"

#include <GLES2/gl2.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// Every binding checks its arguments first (a mismatch raises "#ferror in function
// '<the OpenGL function>'."), then converts them: enums and unsigned names truncated to
// 32 bits, ints likewise, floats narrowed, flags the low 8 bits of an int.
//
// Arrays handed to OpenGL are Lua userdata on the stack rather than C++ allocations: a
// script error raised between allocation and return (it unwinds by a long jump) cannot
// leak them. Every length and count is compared with what OpenGL will read or write
// before OpenGL is called; a shorter array, a negative count or one past the limits below
// raises the same argument error. Only OpenGL ES 2.0 state that decides how much client
// memory a call touches is reachable: pixelStorei takes the two alignments only, and
// _bindBuffer the two ES 2.0 buffer targets (a pixel buffer bound through an ES 3 target
// would turn the module's arrays into offsets).

namespace stage {
namespace {

// Upper limits of the element counts and byte lengths scripts give (16 Mi elements, a
// 4096 × 4096 RGBA image): far above what a script draws with, small enough that a stray
// huge count is refused instead of allocating gigabytes.
constexpr int64_t kMaxElements = int64_t{1} << 24;
constexpr int64_t kMaxBytes = int64_t{1} << 26;

// ---- argument conversion ----

int64_t toInt64(double number) {
    if (std::isnan(number)) return 0;
    if (number >= 9223372036854775808.0) return INT64_MAX;
    if (number <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(number);
}

uint32_t toUint32(double number) { return static_cast<uint32_t>(static_cast<uint64_t>(toInt64(number))); }
int32_t toInt32(double number) { return static_cast<int32_t>(toUint32(number)); }

float toFloat(double number) {
    if (number > FLT_MAX && number != HUGE_VAL) return FLT_MAX;
    if (number < -FLT_MAX && number != -HUGE_VAL) return -FLT_MAX;
    return static_cast<float>(number);
}

double number(lua_State* L, int lo) { return lua_tonumber(L, lo); }

// The value OpenGL receives for a parameter of type T from the (checked) argument at lo.
template <class T>
T fromLua(lua_State* L, int lo);
template <>
GLuint fromLua<GLuint>(lua_State* L, int lo) {
    return toUint32(number(L, lo));
}
template <>
GLint fromLua<GLint>(lua_State* L, int lo) {
    return toInt32(number(L, lo));
}
template <>
GLfloat fromLua<GLfloat>(lua_State* L, int lo) {
    return toFloat(number(L, lo));
}
template <>
GLboolean fromLua<GLboolean>(lua_State* L, int lo) {
    return static_cast<GLboolean>(toUint32(number(L, lo)) & 0xFF);
}
template <>
const GLchar* fromLua<const GLchar*>(lua_State* L, int lo) {
    const char* text = lua_tostring(L, lo);
    return text ? text : "";
}

template <class T>
LuaArgCheck checkFor() {
    return std::is_same<T, const GLchar*>::value ? luaArgString() : luaArgNumber();
}

// Checks the arguments against the OpenGL function's parameters (numbers, or a string for
// a text), then calls it with them converted.
template <class R, class... P, size_t... I>
R callChecked(lua_State* L, const char* name, R(GL_APIENTRY* fn)(P...), std::index_sequence<I...>) {
    luaCheckArguments(L, name, {checkFor<P>()...});
    return fn(fromLua<P>(L, static_cast<int>(I) + 1)...);
}

// A binding whose arguments are exactly the OpenGL function's parameters and which
// returns nothing.
template <class... P>
int plainCall(lua_State* L, const char* name, void(GL_APIENTRY* fn)(P...)) {
    callChecked(L, name, fn, std::index_sequence_for<P...>{});
    return 0;
}

#define STAGE_GL_PLAIN(script, function) \
    { script, [](lua_State* L) { return plainCall(L, #function, function); } }

// A count, length or offset at lo (already checked as a number): 0 to limit, else the
// argument error of name.
int64_t countArg(lua_State* L, int lo, const char* name, int64_t limit) {
    const int64_t count = toInt64(number(L, lo));
    if (count < 0 || count > limit) {
        char expected[64];  // a plain array: nothing to destroy when the error unwinds
        std::snprintf(expected, sizeof expected, "number from 0 to %lld", static_cast<long long>(limit));
        luaArgumentError(L, name, lo, expected);
    }
    return count;
}

// A zeroed scratch array of count elements, kept on the Lua stack (see the top).
template <class T>
T* scratch(lua_State* L, int64_t count) {
    const size_t bytes = static_cast<size_t>(count) * sizeof(T);
    void* memory = lua_newuserdata(L, bytes > 0 ? bytes : 1);
    std::memset(memory, 0, bytes > 0 ? bytes : 1);
    return static_cast<T*>(memory);
}

// Elements 1 to count of the table at lo (raw reads; a missing or non-number element is
// 0), each converted by convert. A non-table at lo reads as all zeros.
template <class T, class Convert>
T* readArray(lua_State* L, int lo, int64_t count, Convert convert) {
    T* array = scratch<T>(L, count);
    if (!lua_istable(L, lo)) return array;
    for (int64_t i = 0; i < count; ++i) {
        lua_rawgeti(L, lo, static_cast<int>(i + 1));
        if (lua_isnumber(L, -1)) array[i] = convert(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return array;
}

GLfloat* readFloats(lua_State* L, int lo, int64_t count) { return readArray<GLfloat>(L, lo, count, toFloat); }

template <class T>
void pushArray(lua_State* L, const T* values, int64_t count) {
    lua_createtable(L, static_cast<int>(count), 0);
    for (int64_t i = 0; i < count; ++i) {
        lua_pushnumber(L, static_cast<lua_Number>(values[i]));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

GLint integerState(GLenum pname) {
    GLint value = 0;
    glGetIntegerv(pname, &value);
    return value;
}

// Whether a draw would read vertex data from client memory: an enabled attribute array
// with no buffer object behind it points at memory the module does not own (the engine's
// own drawing leaves such pointers behind once their arrays are gone).
bool drawReadsClientMemory() {
    GLint attributes = integerState(GL_MAX_VERTEX_ATTRIBS);
    if (attributes > 32) attributes = 32;
    for (GLint i = 0; i < attributes; ++i) {
        GLint enabled = 0;
        glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        if (!enabled) continue;
        GLint buffer = 0;
        glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        if (buffer == 0) return true;
    }
    return false;
}

// Checks the pixel data of a width × height image against length bytes (the argument at
// lengthPos) under the alignment named by alignmentName.
void checkImageLength(lua_State* L, const char* name, GLint width, GLint height, GLenum format, GLenum type,
                      GLenum alignmentName, int formatPos, int lengthPos, int64_t length) {
    const int64_t needed = glImageByteCount(width, height, format, type, integerState(alignmentName));
    if (needed < 0) luaArgumentError(L, name, formatPos, "OpenGL ES 2.0 pixel format and type");
    if (needed > length) luaArgumentError(L, name, lengthPos, "length covering the pixel data");
}

// ---- plain calls guarded for memory ----

// A call of two parameters whose first, an enum, must be one of the two OpenGL ES 2.0
// values allowed (else the argument error naming them).
template <class Second>
int restrictedCall(lua_State* L, const char* name, void(GL_APIENTRY* fn)(GLenum, Second), GLenum allowed1,
                   GLenum allowed2, const char* expected) {
    luaCheckArguments(L, name, {luaArgNumber(), luaArgNumber()});
    const GLenum first = fromLua<GLuint>(L, 1);
    if (first != allowed1 && first != allowed2) luaArgumentError(L, name, 1, expected);
    fn(first, fromLua<Second>(L, 2));
    return 0;
}

int lua_gl_bindBuffer(lua_State* L) {
    return restrictedCall(L, "glBindBuffer", glBindBuffer, GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER,
                          "GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER");
}

int lua_gl_pixelStorei(lua_State* L) {
    return restrictedCall(L, "glPixelStorei", glPixelStorei, GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT,
                          "GL_PACK_ALIGNMENT or GL_UNPACK_ALIGNMENT");
}

int lua_gl_drawArrays(lua_State* L) {
    luaCheckArguments(L, "glDrawArrays", {luaArgNumber(), luaArgNumber(), luaArgNumber()});
    if (drawReadsClientMemory()) luaArgumentError(L, "glDrawArrays", 3, "vertex arrays in buffer objects");
    glDrawArrays(fromLua<GLuint>(L, 1), fromLua<GLint>(L, 2), fromLua<GLint>(L, 3));
    return 0;
}

// ---- calls with one result ----

// A binding whose arguments are exactly the OpenGL function's parameters and whose
// result is OpenGL's number.
template <class R, class... P>
int resultCall(lua_State* L, const char* name, R(GL_APIENTRY* fn)(P...)) {
    lua_pushnumber(L, static_cast<lua_Number>(callChecked(L, name, fn, std::index_sequence_for<P...>{})));
    return 1;
}

#define STAGE_GL_RESULT(script, function) \
    { script, [](lua_State* L) { return resultCall(L, #function, function); } }

// The parameter queries (object or target, name) write into room for 16 values: some
// names an OpenGL ES 3 context accepts write several (a work-group size, a border
// colour); only the first is returned.
template <class T>
int parameterCall(lua_State* L, const char* name, void(GL_APIENTRY* fn)(GLuint, GLenum, T*)) {
    luaCheckArguments(L, name, {luaArgNumber(), luaArgNumber()});
    T values[16] = {};
    fn(fromLua<GLuint>(L, 1), fromLua<GLuint>(L, 2), values);
    lua_pushnumber(L, static_cast<lua_Number>(values[0]));
    return 1;
}

#define STAGE_GL_PARAMETER(script, function) \
    { script, [](lua_State* L) { return parameterCall(L, #function, function); } }

template <class P>
int isCall(lua_State* L, const char* name, GLboolean(GL_APIENTRY* fn)(P)) {
    luaCheckArguments(L, name, {luaArgNumber()});
    lua_pushboolean(L, fn(fromLua<GLuint>(L, 1)) != GL_FALSE);
    return 1;
}

#define STAGE_GL_IS(script, function) \
    { script, [](lua_State* L) { return isCall(L, #function, function); } }

// ---- object names ----

// _createFramebuffer and _createRenderbuffer take one number, which they do not use.
int genCall(lua_State* L, const char* name, void(GL_APIENTRY* fn)(GLsizei, GLuint*), bool takesNumber) {
    if (takesNumber) luaCheckArguments(L, name, {luaArgNumber()});
    else luaCheckArguments(L, name, {});
    GLuint object = 0;
    fn(1, &object);
    lua_pushnumber(L, object);
    return 1;
}

int deleteCall(lua_State* L, const char* name, void(GL_APIENTRY* fn)(GLsizei, const GLuint*)) {
    luaCheckArguments(L, name, {luaArgNumber()});
    const GLuint object = fromLua<GLuint>(L, 1);
    fn(1, &object);
    return 0;
}

#define STAGE_GL_GEN(script, function, takesNumber) \
    { script, [](lua_State* L) { return genCall(L, #function, function, takesNumber); } }
#define STAGE_GL_DELETE(script, function) \
    { script, [](lua_State* L) { return deleteCall(L, #function, function); } }

// ---- tables, strings and buffers ----

int lua_gl_getSupportedExtensions(lua_State* L) {
    luaCheckArguments(L, "glGetSupportedExtensions", {});
    const char* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    lua_newtable(L);
    if (!text) return 1;
    int key = 1;
    for (const std::string& name : splitGLExtensionNames(text, std::strlen(text))) {
        lua_pushlstring(L, name.data(), name.size());
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

int lua_gl_bufferData(lua_State* L) {
    luaCheckArguments(L, "glBufferData", {luaArgNumber(), luaArgNumber(), luaArgTable(), luaArgNumber()});
    const int64_t n = countArg(L, 2, "glBufferData", kMaxElements);
    const GLfloat* data = readFloats(L, 3, n);
    glBufferData(fromLua<GLuint>(L, 1), static_cast<GLsizeiptr>(n * 4), data, fromLua<GLuint>(L, 4));
    return 0;
}

int lua_gl_bufferSubData(lua_State* L) {
    luaCheckArguments(L, "glBufferSubData", {luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgTable()});
    const int64_t offset = countArg(L, 2, "glBufferSubData", INT32_MAX);
    const int64_t n = countArg(L, 3, "glBufferSubData", kMaxElements);
    const GLfloat* data = readFloats(L, 4, n);
    glBufferSubData(fromLua<GLuint>(L, 1), static_cast<GLintptr>(offset * 4), static_cast<GLsizeiptr>(n * 4), data);
    return 0;
}

// The image size (bytes, at sizePos) must be covered by the n floats of the data.
const GLfloat* compressedData(lua_State* L, const char* name, int sizePos) {
    const int64_t imageSize = countArg(L, sizePos, name, kMaxBytes);
    const int64_t n = countArg(L, sizePos + 1, name, kMaxElements);
    if (imageSize > 4 * n) luaArgumentError(L, name, sizePos + 1, "count covering the image size");
    return readFloats(L, sizePos + 2, n);
}

int lua_gl_compressedTexImage2D(lua_State* L) {
    const char* name = "glCompressedTexImage2D";
    luaCheckArguments(L, name, {luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber(),
                                luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgTable()});
    const GLfloat* data = compressedData(L, name, 7);
    glCompressedTexImage2D(fromLua<GLuint>(L, 1), fromLua<GLint>(L, 2), fromLua<GLuint>(L, 3), fromLua<GLint>(L, 4),
                           fromLua<GLint>(L, 5), fromLua<GLint>(L, 6), fromLua<GLint>(L, 7), data);
    return 0;
}

int lua_gl_compressedTexSubImage2D(lua_State* L) {
    const char* name = "glCompressedTexSubImage2D";
    luaCheckArguments(L, name, {luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber(),
                                luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgTable()});
    const GLfloat* data = compressedData(L, name, 8);
    glCompressedTexSubImage2D(fromLua<GLuint>(L, 1), fromLua<GLint>(L, 2), fromLua<GLint>(L, 3),
                              fromLua<GLint>(L, 4), fromLua<GLint>(L, 5), fromLua<GLint>(L, 6),
                              fromLua<GLuint>(L, 7), fromLua<GLint>(L, 8), data);
    return 0;
}

int lua_gl_drawElements(lua_State* L) {
    const char* name = "glDrawElements";
    if (lua_gettop(L) <= 4) luaCheckArguments(L, name, {luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber()});
    else luaCheckArguments(L, name, {luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgTable()});
    const GLenum mode = fromLua<GLuint>(L, 1);
    const GLint count = fromLua<GLint>(L, 2);
    const GLenum type = fromLua<GLuint>(L, 3);
    if (type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_SHORT && type != GL_UNSIGNED_INT) return 0;
    const int64_t n = countArg(L, 4, name, kMaxElements);
    if (count < 0) luaArgumentError(L, name, 2, "count of 0 or more");
    if (drawReadsClientMemory()) luaArgumentError(L, name, 2, "vertex arrays in buffer objects");
    if (n == 0) {
        // Indices from the bound element buffer; without one OpenGL would read them from
        // address 0.
        if (count > 0 && integerState(GL_ELEMENT_ARRAY_BUFFER_BINDING) == 0)
            luaArgumentError(L, name, 4, "element array buffer bound");
        glDrawElements(mode, count, type, nullptr);
        return 0;
    }
    if (count > n) luaArgumentError(L, name, 4, "count of indices covering the draw");
    const void* indices = nullptr;
    if (type == GL_UNSIGNED_INT) {
        indices = readArray<GLuint>(L, 5, n, toUint32);
    } else if (type == GL_UNSIGNED_SHORT) {
        indices = readArray<GLushort>(L, 5, n, [](double v) { return static_cast<GLushort>(toUint32(v)); });
    } else {
        indices = readArray<GLubyte>(L, 5, n, [](double v) { return static_cast<GLubyte>(toUint32(v)); });
    }
    // The indices are client memory: a bound element buffer would take their address as
    // an offset into it, so it steps aside for this call.
    const GLint elementBuffer = integerState(GL_ELEMENT_ARRAY_BUFFER_BINDING);
    if (elementBuffer != 0) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(mode, count, type, indices);
    if (elementBuffer != 0) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
    return 0;
}

// glGetActiveAttrib or glGetActiveUniform: size, type and name of the index.
int activeVariable(lua_State* L, const char* name, GLenum maxLengthName,
                   void(GL_APIENTRY* fn)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*)) {
    luaCheckArguments(L, name, {luaArgNumber(), luaArgNumber()});
    const GLuint program = fromLua<GLuint>(L, 1);
    GLint length = 0;
    glGetProgramiv(program, maxLengthName, &length);
    if (length < 1) length = 1;
    GLchar* buffer = scratch<GLchar>(L, length);
    GLint size = -1;
    GLenum type = static_cast<GLenum>(-1);
    fn(program, fromLua<GLuint>(L, 2), length, nullptr, &size, &type, buffer);
    buffer[length - 1] = '\0';
    lua_pushnumber(L, size);
    lua_pushnumber(L, type);
    lua_pushstring(L, buffer);
    return 3;
}

int lua_gl_getActiveAttrib(lua_State* L) {
    return activeVariable(L, "glGetActiveAttrib", GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, glGetActiveAttrib);
}

int lua_gl_getActiveUniform(lua_State* L) {
    return activeVariable(L, "glGetActiveUniform", GL_ACTIVE_UNIFORM_MAX_LENGTH, glGetActiveUniform);
}

int lua_gl_getAttachedShaders(lua_State* L) {
    luaCheckArguments(L, "glGetAttachedShaders", {luaArgNumber()});
    const GLuint program = fromLua<GLuint>(L, 1);
    GLint count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    if (count < 0) count = 0;
    GLuint* shaders = scratch<GLuint>(L, count);
    GLsizei written = 0;
    if (count > 0) glGetAttachedShaders(program, count, &written, shaders);
    pushArray(L, shaders, count);
    return 1;
}

// An info log or source text: its length from query, its text from fetch.
int textCall(lua_State* L, const char* name, void(GL_APIENTRY* query)(GLuint, GLenum, GLint*), GLenum lengthName,
             void(GL_APIENTRY* fetch)(GLuint, GLsizei, GLsizei*, GLchar*)) {
    luaCheckArguments(L, name, {luaArgNumber()});
    const GLuint object = fromLua<GLuint>(L, 1);
    GLint length = 0;
    query(object, lengthName, &length);
    if (length <= 0) {
        lua_pushstring(L, "");
        return 1;
    }
    GLchar* text = scratch<GLchar>(L, length);
    fetch(object, length, nullptr, text);
    text[length - 1] = '\0';
    lua_pushstring(L, text);
    return 1;
}

int lua_gl_getProgramInfoLog(lua_State* L) {
    return textCall(L, "glGetProgramInfoLog", glGetProgramiv, GL_INFO_LOG_LENGTH, glGetProgramInfoLog);
}

int lua_gl_getShaderInfoLog(lua_State* L) {
    return textCall(L, "glGetShaderInfoLog", glGetShaderiv, GL_INFO_LOG_LENGTH, glGetShaderInfoLog);
}

int lua_gl_getShaderSource(lua_State* L) {
    return textCall(L, "glGetShaderSource", glGetShaderiv, GL_SHADER_SOURCE_LENGTH, glGetShaderSource);
}

int lua_gl_getUniform(lua_State* L) {
    const char* name = "glGetUniformfv";
    luaCheckArguments(L, name, {luaArgNumber(), luaArgNumber()});
    const GLuint program = fromLua<GLuint>(L, 1);
    const GLint location = fromLua<GLint>(L, 2);
    GLint length = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &length);
    if (length < 1) length = 1;
    GLchar* buffer = scratch<GLchar>(L, length);
    GLint size = 0;
    GLenum type = static_cast<GLenum>(-1);
    glGetActiveUniform(program, static_cast<GLuint>(location), length, nullptr, &size, &type, buffer);
    int components = 0;
    bool integer = false;
    switch (type) {
        case GL_INT_VEC4: ++components; [[fallthrough]];
        case GL_INT_VEC3: ++components; [[fallthrough]];
        case GL_INT_VEC2: ++components; [[fallthrough]];
        case GL_INT: ++components; integer = true; break;
        case GL_FLOAT: components = 1; break;
        case GL_FLOAT_VEC2: components = 2; break;
        case GL_FLOAT_VEC3: components = 3; break;
        case GL_FLOAT_VEC4: components = 4; break;
        case GL_FLOAT_MAT2: components = 4; break;
        case GL_FLOAT_MAT3: components = 9; break;
        case GL_FLOAT_MAT4: components = 16; break;
        default: luaArgumentError(L, name, 2, "uniform of a number, vector or matrix type");
    }
    // The index and the location may name different uniforms: room for the largest value
    // (a 4 × 4 matrix) whichever one OpenGL reads.
    if (integer) {
        GLint values[16] = {};
        glGetUniformiv(program, location, values);
        pushArray(L, values, components);
    } else {
        GLfloat values[16] = {};
        glGetUniformfv(program, location, values);
        pushArray(L, values, components);
    }
    return 1;
}

int lua_gl_readPixels(lua_State* L) {
    const char* name = "glReadPixels";
    luaCheckArguments(L, name, {luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber(),
                                luaArgNumber(), luaArgNumber()});
    const GLint width = fromLua<GLint>(L, 3);
    const GLint height = fromLua<GLint>(L, 4);
    const GLenum format = fromLua<GLuint>(L, 5);
    const GLenum type = fromLua<GLuint>(L, 6);
    const int64_t length = countArg(L, 7, name, kMaxBytes);
    if (length == 0) {  // nothing asked for: nothing is read
        lua_newtable(L);
        return 1;
    }
    checkImageLength(L, name, width, height, format, type, GL_PACK_ALIGNMENT, 5, 7, length);
    GLubyte* pixels = scratch<GLubyte>(L, length);
    glReadPixels(fromLua<GLint>(L, 1), fromLua<GLint>(L, 2), width, height, format, type, pixels);
    pushArray(L, pixels, length);
    return 1;
}

int lua_gl_shaderSource(lua_State* L) {
    luaCheckArguments(L, "glShaderSource", {luaArgNumber(), luaArgString()});
    const GLchar* source = fromLua<const GLchar*>(L, 2);
    glShaderSource(fromLua<GLuint>(L, 1), 1, &source, nullptr);
    return 0;
}

int lua_gl_texImage2D(lua_State* L) {
    const char* name = "glTexImage2D";
    luaCheckArguments(L, name, {luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber(),
                                luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgTable()});
    const GLint width = fromLua<GLint>(L, 4);
    const GLint height = fromLua<GLint>(L, 5);
    const GLenum format = fromLua<GLuint>(L, 7);
    const GLenum type = fromLua<GLuint>(L, 8);
    const int64_t length = countArg(L, 9, name, kMaxBytes);
    checkImageLength(L, name, width, height, format, type, GL_UNPACK_ALIGNMENT, 7, 9, length);
    const GLubyte* pixels =
        readArray<GLubyte>(L, 10, length, [](double v) { return static_cast<GLubyte>(toUint32(v)); });
    glTexImage2D(fromLua<GLuint>(L, 1), fromLua<GLint>(L, 2), fromLua<GLint>(L, 3), width, height,
                 fromLua<GLint>(L, 6), format, type, pixels);
    return 0;
}

int lua_gl_texSubImage2D(lua_State* L) {
    const char* name = "glTexSubImage2D";
    luaCheckArguments(L, name, {luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber(),
                                luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber()});
    const GLint width = fromLua<GLint>(L, 5);
    const GLint height = fromLua<GLint>(L, 6);
    const GLenum format = fromLua<GLuint>(L, 7);
    const GLenum type = fromLua<GLuint>(L, 8);
    const int64_t length = countArg(L, 9, name, kMaxBytes);
    checkImageLength(L, name, width, height, format, type, GL_UNPACK_ALIGNMENT, 7, 9, length);
    const GLubyte* pixels = scratch<GLubyte>(L, length);
    glTexSubImage2D(fromLua<GLuint>(L, 1), fromLua<GLint>(L, 2), fromLua<GLint>(L, 3), fromLua<GLint>(L, 4), width,
                    height, format, type, pixels);
    pushArray(L, pixels, length);
    return 1;
}

// uniformNfv and uniformNiv (location, count, n, values): OpenGL reads count · N values.
template <class T>
int uniformArray(lua_State* L, const char* name, int components,
                 void(GL_APIENTRY* fn)(GLint, GLsizei, const T*)) {
    luaCheckArguments(L, name, {luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgTable()});
    const GLint count = fromLua<GLint>(L, 2);
    if (count < 0) luaArgumentError(L, name, 2, "count of 0 or more");
    const int64_t n = countArg(L, 3, name, kMaxElements);
    if (int64_t{count} * components > n) luaArgumentError(L, name, 3, "count of values covering the uniforms");
    const T* values = readArray<T>(L, 4, n, [](double v) -> T {
        if constexpr (std::is_same<T, GLfloat>::value) return toFloat(v);
        else return toInt32(v);
    });
    fn(fromLua<GLint>(L, 1), count, values);
    return 0;
}

#define STAGE_GL_UNIFORMV(script, function, components) \
    { script, [](lua_State* L) { return uniformArray(L, #function, components, function); } }

// uniformMatrixNfv (location, transpose, n, values): one matrix of N × N floats. The
// transpose is a flag (number) for 2 × 2 and 3 × 3, a boolean for 4 × 4.
int uniformMatrix(lua_State* L, const char* name, int size, bool booleanTranspose,
                  void(GL_APIENTRY* fn)(GLint, GLsizei, GLboolean, const GLfloat*)) {
    luaCheckArguments(L, name, {luaArgNumber(), booleanTranspose ? luaArgBoolean() : luaArgNumber(), luaArgNumber(),
                                luaArgTable()});
    const int64_t n = countArg(L, 3, name, kMaxElements);
    if (n < size * size) luaArgumentError(L, name, 3, "count of values covering the matrix");
    const GLboolean transpose =
        booleanTranspose ? (lua_toboolean(L, 2) ? GL_TRUE : GL_FALSE) : fromLua<GLboolean>(L, 2);
    const GLfloat* values = readFloats(L, 4, n);
    fn(fromLua<GLint>(L, 1), 1, transpose, values);
    return 0;
}

#define STAGE_GL_MATRIX(script, function, size, booleanTranspose) \
    { script, [](lua_State* L) { return uniformMatrix(L, #function, size, booleanTranspose, function); } }

// vertexAttribNfv (index, n, values): OpenGL reads N floats.
int vertexAttribArray(lua_State* L, const char* name, int components,
                      void(GL_APIENTRY* fn)(GLuint, const GLfloat*)) {
    luaCheckArguments(L, name, {luaArgNumber(), luaArgNumber(), luaArgTable()});
    const int64_t n = countArg(L, 2, name, kMaxElements);
    if (n < components) luaArgumentError(L, name, 2, "count of values covering the attribute");
    const GLfloat* values = readFloats(L, 3, n);
    fn(fromLua<GLuint>(L, 1), values);
    return 0;
}

#define STAGE_GL_ATTRIBV(script, function, components) \
    { script, [](lua_State* L) { return vertexAttribArray(L, #function, components, function); } }

int lua_gl_vertexAttribPointer(lua_State* L) {
    const char* name = "glVertexAttribPointer";
    luaCheckArguments(L, name, {luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgBoolean(), luaArgNumber(),
                                luaArgNumber()});
    // The offset is into the bound array buffer; with none bound OpenGL would take it as
    // an address in client memory.
    const int64_t offset = countArg(L, 6, name, INT32_MAX);
    if (integerState(GL_ARRAY_BUFFER_BINDING) == 0) luaArgumentError(L, name, 6, "array buffer bound");
    glVertexAttribPointer(fromLua<GLuint>(L, 1), fromLua<GLint>(L, 2), fromLua<GLuint>(L, 3),
                          lua_toboolean(L, 4) ? GL_TRUE : GL_FALSE, fromLua<GLint>(L, 5),
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
    return 0;
}

int lua_gl_enableVertexAttribs(lua_State* L) {
    luaCheckArguments(L, "glEnableVertexAttribs", {luaArgNumber()});
    GL::enableVertexAttribs(fromLua<GLuint>(L, 1));
    return 0;
}

const luaL_Reg kGLFunctions[] = {
    STAGE_GL_PLAIN("activeTexture", glActiveTexture),
    STAGE_GL_PLAIN("_attachShader", glAttachShader),
    STAGE_GL_PLAIN("_bindAttribLocation", glBindAttribLocation),
    {"_bindBuffer", lua_gl_bindBuffer},
    STAGE_GL_PLAIN("_bindFramebuffer", glBindFramebuffer),
    STAGE_GL_PLAIN("_bindRenderbuffer", glBindRenderbuffer),
    STAGE_GL_PLAIN("_bindTexture", glBindTexture),
    STAGE_GL_PLAIN("blendColor", glBlendColor),
    STAGE_GL_PLAIN("blendEquation", glBlendEquation),
    STAGE_GL_PLAIN("blendEquationSeparate", glBlendEquationSeparate),
    STAGE_GL_PLAIN("blendFunc", glBlendFunc),
    STAGE_GL_PLAIN("blendFuncSeparate", glBlendFuncSeparate),
    STAGE_GL_PLAIN("clear", glClear),
    STAGE_GL_PLAIN("clearColor", glClearColor),
    STAGE_GL_PLAIN("clearDepthf", glClearDepthf),
    STAGE_GL_PLAIN("clearStencil", glClearStencil),
    STAGE_GL_PLAIN("colorMask", glColorMask),
    STAGE_GL_PLAIN("_compileShader", glCompileShader),
    STAGE_GL_PLAIN("copyTexImage2D", glCopyTexImage2D),
    STAGE_GL_PLAIN("copyTexSubImage2D", glCopyTexSubImage2D),
    STAGE_GL_PLAIN("cullFace", glCullFace),
    STAGE_GL_PLAIN("_deleteProgram", glDeleteProgram),
    STAGE_GL_PLAIN("_deleteShader", glDeleteShader),
    STAGE_GL_PLAIN("depthFunc", glDepthFunc),
    STAGE_GL_PLAIN("depthMask", glDepthMask),
    STAGE_GL_PLAIN("depthRangef", glDepthRangef),
    STAGE_GL_PLAIN("detachShader", glDetachShader),
    STAGE_GL_PLAIN("disable", glDisable),
    STAGE_GL_PLAIN("disableVertexAttribArray", glDisableVertexAttribArray),
    {"drawArrays", lua_gl_drawArrays},
    STAGE_GL_PLAIN("frontFace", glFrontFace),
    STAGE_GL_PLAIN("generateMipmap", glGenerateMipmap),
    STAGE_GL_PLAIN("hint", glHint),
    STAGE_GL_PLAIN("lineWidth", glLineWidth),
    STAGE_GL_PLAIN("_linkProgram", glLinkProgram),
    {"pixelStorei", lua_gl_pixelStorei},
    STAGE_GL_PLAIN("polygonOffset", glPolygonOffset),
    STAGE_GL_PLAIN("releaseShaderCompiler", glReleaseShaderCompiler),
    STAGE_GL_PLAIN("renderbufferStorage", glRenderbufferStorage),
    STAGE_GL_PLAIN("sampleCoverage", glSampleCoverage),
    STAGE_GL_PLAIN("scissor", glScissor),
    STAGE_GL_PLAIN("stencilFunc", glStencilFunc),
    STAGE_GL_PLAIN("stencilFuncSeparate", glStencilFuncSeparate),
    STAGE_GL_PLAIN("stencilMask", glStencilMask),
    STAGE_GL_PLAIN("stencilMaskSeparate", glStencilMaskSeparate),
    STAGE_GL_PLAIN("stencilOp", glStencilOp),
    STAGE_GL_PLAIN("stencilOpSeparate", glStencilOpSeparate),
    STAGE_GL_PLAIN("texParameterf", glTexParameterf),
    STAGE_GL_PLAIN("texParameteri", glTexParameteri),
    STAGE_GL_PLAIN("uniform1f", glUniform1f),
    STAGE_GL_PLAIN("uniform2f", glUniform2f),
    STAGE_GL_PLAIN("uniform3f", glUniform3f),
    STAGE_GL_PLAIN("uniform4f", glUniform4f),
    STAGE_GL_PLAIN("uniform1i", glUniform1i),
    STAGE_GL_PLAIN("uniform2i", glUniform2i),
    STAGE_GL_PLAIN("uniform3i", glUniform3i),
    STAGE_GL_PLAIN("uniform4i", glUniform4i),
    STAGE_GL_PLAIN("_useProgram", glUseProgram),
    STAGE_GL_PLAIN("_validateProgram", glValidateProgram),
    STAGE_GL_PLAIN("vertexAttrib1f", glVertexAttrib1f),
    STAGE_GL_PLAIN("vertexAttrib2f", glVertexAttrib2f),
    STAGE_GL_PLAIN("vertexAttrib3f", glVertexAttrib3f),
    STAGE_GL_PLAIN("vertexAttrib4f", glVertexAttrib4f),
    STAGE_GL_PLAIN("viewport", glViewport),
    STAGE_GL_PLAIN("enable", glEnable),
    STAGE_GL_PLAIN("enableVertexAttribArray", glEnableVertexAttribArray),
    STAGE_GL_PLAIN("finish", glFinish),
    STAGE_GL_PLAIN("flush", glFlush),
    STAGE_GL_PLAIN("framebufferRenderbuffer", glFramebufferRenderbuffer),
    STAGE_GL_PLAIN("framebufferTexture2D", glFramebufferTexture2D),

    STAGE_GL_RESULT("checkFramebufferStatus", glCheckFramebufferStatus),
    STAGE_GL_RESULT("_createProgram", glCreateProgram),
    STAGE_GL_RESULT("_createShader", glCreateShader),
    STAGE_GL_RESULT("getError", glGetError),
    STAGE_GL_RESULT("_getAttribLocation", glGetAttribLocation),
    STAGE_GL_RESULT("_getUniformLocation", glGetUniformLocation),
    STAGE_GL_PARAMETER("_getProgramParameter", glGetProgramiv),
    STAGE_GL_PARAMETER("_getShaderParameter", glGetShaderiv),
    STAGE_GL_PARAMETER("getTexParameter", glGetTexParameterfv),
    STAGE_GL_IS("isBuffer", glIsBuffer),
    STAGE_GL_IS("isEnabled", glIsEnabled),
    STAGE_GL_IS("isFramebuffer", glIsFramebuffer),
    STAGE_GL_IS("isProgram", glIsProgram),
    STAGE_GL_IS("isRenderbuffer", glIsRenderbuffer),
    STAGE_GL_IS("isShader", glIsShader),
    STAGE_GL_IS("isTexture", glIsTexture),

    STAGE_GL_GEN("_createBuffer", glGenBuffers, false),
    STAGE_GL_GEN("_createFramebuffer", glGenFramebuffers, true),
    STAGE_GL_GEN("_createRenderbuffer", glGenRenderbuffers, true),
    STAGE_GL_GEN("_createTexture", glGenTextures, false),
    STAGE_GL_DELETE("_deleteBuffer", glDeleteBuffers),
    STAGE_GL_DELETE("_deleteFramebuffer", glDeleteFramebuffers),
    STAGE_GL_DELETE("_deleteRenderbuffer", glDeleteRenderbuffers),
    STAGE_GL_DELETE("_deleteTexture", glDeleteTextures),

    {"getSupportedExtensions", lua_gl_getSupportedExtensions},
    {"bufferData", lua_gl_bufferData},
    {"bufferSubData", lua_gl_bufferSubData},
    {"compressedTexImage2D", lua_gl_compressedTexImage2D},
    {"compressedTexSubImage2D", lua_gl_compressedTexSubImage2D},
    {"drawElements", lua_gl_drawElements},
    {"_getActiveAttrib", lua_gl_getActiveAttrib},
    {"_getActiveUniform", lua_gl_getActiveUniform},
    {"_getAttachedShaders", lua_gl_getAttachedShaders},
    {"_getProgramInfoLog", lua_gl_getProgramInfoLog},
    {"_getShaderInfoLog", lua_gl_getShaderInfoLog},
    {"_getShaderSource", lua_gl_getShaderSource},
    {"_getUniform", lua_gl_getUniform},
    {"readPixels", lua_gl_readPixels},
    {"_shaderSource", lua_gl_shaderSource},
    {"_texImage2D", lua_gl_texImage2D},
    {"_texSubImage2D", lua_gl_texSubImage2D},
    STAGE_GL_UNIFORMV("uniform1fv", glUniform1fv, 1),
    STAGE_GL_UNIFORMV("uniform2fv", glUniform2fv, 2),
    STAGE_GL_UNIFORMV("uniform3fv", glUniform3fv, 3),
    STAGE_GL_UNIFORMV("uniform4fv", glUniform4fv, 4),
    STAGE_GL_UNIFORMV("uniform1iv", glUniform1iv, 1),
    STAGE_GL_UNIFORMV("uniform2iv", glUniform2iv, 2),
    STAGE_GL_UNIFORMV("uniform3iv", glUniform3iv, 3),
    STAGE_GL_UNIFORMV("uniform4iv", glUniform4iv, 4),
    STAGE_GL_MATRIX("uniformMatrix2fv", glUniformMatrix2fv, 2, false),
    STAGE_GL_MATRIX("uniformMatrix3fv", glUniformMatrix3fv, 3, false),
    STAGE_GL_MATRIX("uniformMatrix4fv", glUniformMatrix4fv, 4, true),
    STAGE_GL_ATTRIBV("vertexAttrib1fv", glVertexAttrib1fv, 1),
    STAGE_GL_ATTRIBV("vertexAttrib2fv", glVertexAttrib2fv, 2),
    STAGE_GL_ATTRIBV("vertexAttrib3fv", glVertexAttrib3fv, 3),
    STAGE_GL_ATTRIBV("vertexAttrib4fv", glVertexAttrib4fv, 4),
    {"vertexAttribPointer", lua_gl_vertexAttribPointer},
    {"glEnableVertexAttribs", lua_gl_enableVertexAttribs},
    {nullptr, nullptr},
};

}  // namespace
}  // namespace stage

int tolua_opengl_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "st.GLNode");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "st", 0);
    tolua_beginmodule(L, "st");
    stage::registerGLNodeClass(L);
    stage::registerDrawPrimitivesModule(L);
    tolua_endmodule(L);
    tolua_module(L, "gl", 0);
    tolua_beginmodule(L, "gl");
    for (const luaL_Reg* function = stage::kGLFunctions; function->name; ++function)
        tolua_function(L, function->name, function->func);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
