// Interposed GL entry points: each records the call when a GLRecorder is active and
// forwards to the next definition (the driver's), found with dlsym(RTLD_NEXT).
#include "support/gl/GLRecorder.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <utility>

namespace stage::test {

namespace {
// The recorder that receives calls, or null when none is alive. Not owned: the recorder's
// constructor and destructor set and clear it.
GLRecorder* s_active = nullptr;
// Kept per thread, so a GL call on one thread doesn't make another look busy. It is a depth and
// not a flag because entry points can nest: when an inner one returns, the outer one still counts.
thread_local int s_glCallDepth = 0;
}

// Answers for the calling thread only, and does so whether or not a recorder is active, since the
// scopes count in both cases.
bool GLRecorder::insideGLCall() {
    return s_glCallDepth > 0;
}

// Marks the calling thread as inside a GL entry point for its life.
struct GLCallScope {
    // Raising in the constructor and lowering in the destructor keeps the depth balanced on every
    // way out of an entry point, including a return from the middle as in eglGetProcAddress.
    GLCallScope() { ++s_glCallDepth; }
    ~GLCallScope() { --s_glCallDepth; }
    // A copy would lower the depth on its death without having raised it, so copying is ruled out.
    GLCallScope(const GLCallScope&) = delete;
    GLCallScope& operator=(const GLCallScope&) = delete;
};

// Recording starts here. A second live recorder would take the calls away from the first, so the
// process stops with a message instead.
GLRecorder::GLRecorder() {
    if (s_active != nullptr) {
        std::fprintf(stderr, "GLRecorder: only one recorder at a time\n");
        std::abort();
    }
    s_active = this;
}

// From here on the entry points still forward to the driver, but their calls are dropped.
GLRecorder::~GLRecorder() {
    s_active = nullptr;
}

// Returns copies in call order, so the result stays valid after more calls are recorded or the
// recorder is gone. The name must match in full: "glUniform1" does not find "glUniform1i". No
// match gives an empty vector.
std::vector<GLCall> GLRecorder::named(const std::string& name) const {
    std::vector<GLCall> result;
    for (const GLCall& call : _calls)
        if (call.name == name) result.push_back(call);
    return result;
}

// Gives the size named() would have, without copying the calls.
size_t GLRecorder::count(const std::string& name) const {
    size_t n = 0;
    for (const GLCall& call : _calls)
        if (call.name == name) ++n;
    return n;
}

// One entry for each recorded call, repeats included, in the order the calls were made; suited to
// checking a sequence.
std::vector<std::string> GLRecorder::names() const {
    std::vector<std::string> result;
    for (const GLCall& call : _calls) result.push_back(call.name);
    return result;
}

// Static, because the C entry points have no recorder at hand; it reaches the live one through
// s_active and does nothing without one. The arguments are taken by value and moved into the list.
void GLRecorder::record(const char* name, std::vector<double> args) {
    if (s_active != nullptr) s_active->_calls.push_back(GLCall{name, std::move(args)});
}

}  // namespace stage::test

namespace {

using stage::test::GLRecorder;

// Finds the definition that comes after this one in the loader's search order. A plain lookup by
// name could find the interposed function itself, which would then call itself without end.
template <class F>
F next(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    // Nothing could be forwarded without the driver's function, so a missing one stops the process
    // and names the symbol instead of leading to a call through null.
    if (symbol == nullptr) {
        std::fprintf(stderr, "GLRecorder: no driver entry point %s\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(symbol);
}

// Opens every entry point: the call counts as inside GL until the entry point returns.
#define STAGE_REAL(type, name)                        \
    const stage::test::GLCallScope glCallScope;       \
    static const auto real = next<type>(name)

// Copies n elements into doubles, which hold every 32-bit integer and every float exactly, so
// tests can compare with ==. A null array gives an empty vector, whatever n is.
template <class Element>
std::vector<double> numbers(const Element* values, size_t n) {
    std::vector<double> out;
    for (size_t i = 0; i < n && values != nullptr; ++i) out.push_back(values[i]);
    return out;
}

// Fixes the element type to GLfloat for the float uniforms and matrices.
std::vector<double> floats(const GLfloat* values, size_t n) { return numbers(values, n); }

// Puts location and count ahead of the values: location 3, count 1 and the values 0.5, 1, 0, 1 are
// recorded as {3, 1, 0.5, 1, 0, 1}. The values thus begin at index 2.
std::vector<double> withCount(GLint location, GLsizei count, std::vector<double> values) {
    values.insert(values.begin(), {static_cast<double>(location), static_cast<double>(count)});
    return values;
}

// Extension entry points handed out through eglGetProcAddress.
PFNGLBINDVERTEXARRAYOESPROC s_realBindVertexArrayOES = nullptr;

// Stands in for the driver's function once eglGetProcAddress has handed it out. That call stores
// the real pointer before returning this function, so the pointer is set by the time a caller gets
// here. No dlsym lookup is made, as the driver's address already came from eglGetProcAddress.
void GL_APIENTRY recordBindVertexArrayOES(GLuint array) {
    const stage::test::GLCallScope glCallScope;
    GLRecorder::record("glBindVertexArrayOES", {static_cast<double>(array)});
    s_realBindVertexArrayOES(array);
}

}  // namespace

extern "C" {

__eglMustCastToProperFunctionPointerType EGLAPIENTRY eglGetProcAddress(const char* procname) {
    using F = __eglMustCastToProperFunctionPointerType(EGLAPIENTRY*)(const char*);
    STAGE_REAL(F, "eglGetProcAddress");
    __eglMustCastToProperFunctionPointerType function = real(procname);
    if (function != nullptr && procname != nullptr && std::strcmp(procname, "glBindVertexArrayOES") == 0) {
        s_realBindVertexArrayOES = reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(function);
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(recordBindVertexArrayOES);
    }
    return function;
}

// The pattern for the entry points below: enter the scope, look up the driver's function on the
// first call and keep it in a static, record, then forward the arguments unchanged. The name and C
// linkage must match the GL symbol, or callers would bind straight to the driver. Recording comes
// before forwarding, so a call the driver rejects is in the list too.
GL_APICALL void GL_APIENTRY glUseProgram(GLuint program) {
    STAGE_REAL(PFNGLUSEPROGRAMPROC, "glUseProgram");
    GLRecorder::record("glUseProgram", {static_cast<double>(program)});
    real(program);
}

GL_APICALL void GL_APIENTRY glDeleteProgram(GLuint program) {
    STAGE_REAL(PFNGLDELETEPROGRAMPROC, "glDeleteProgram");
    GLRecorder::record("glDeleteProgram", {static_cast<double>(program)});
    real(program);
}

// A link applies the attribute bindings made before it, so the order of this record and those of
// glBindAttribLocation is meaningful.
GL_APICALL void GL_APIENTRY glLinkProgram(GLuint program) {
    STAGE_REAL(PFNGLLINKPROGRAMPROC, "glLinkProgram");
    GLRecorder::record("glLinkProgram", {static_cast<double>(program)});
    real(program);
}

// The record holds numbers only, so the attribute's name is forwarded but can't be read back from
// it.
GL_APICALL void GL_APIENTRY glBindAttribLocation(GLuint program, GLuint index, const GLchar* name) {
    STAGE_REAL(PFNGLBINDATTRIBLOCATIONPROC, "glBindAttribLocation");
    GLRecorder::record("glBindAttribLocation", {static_cast<double>(program), static_cast<double>(index)});
    real(program, index, name);
}

// Enums are recorded by value: GL_ONE with GL_ONE_MINUS_SRC_ALPHA gives {1, 771}.
GL_APICALL void GL_APIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor) {
    STAGE_REAL(PFNGLBLENDFUNCPROC, "glBlendFunc");
    GLRecorder::record("glBlendFunc", {static_cast<double>(sfactor), static_cast<double>(dfactor)});
    real(sfactor, dfactor);
}

GL_APICALL void GL_APIENTRY glEnable(GLenum cap) {
    STAGE_REAL(PFNGLENABLEPROC, "glEnable");
    GLRecorder::record("glEnable", {static_cast<double>(cap)});
    real(cap);
}

GL_APICALL void GL_APIENTRY glDisable(GLenum cap) {
    STAGE_REAL(PFNGLDISABLEPROC, "glDisable");
    GLRecorder::record("glDisable", {static_cast<double>(cap)});
    real(cap);
}

// Records the enum and not the unit's index: the second unit, GL_TEXTURE1, appears as 33985.
GL_APICALL void GL_APIENTRY glActiveTexture(GLenum texture) {
    STAGE_REAL(PFNGLACTIVETEXTUREPROC, "glActiveTexture");
    GLRecorder::record("glActiveTexture", {static_cast<double>(texture)});
    real(texture);
}

GL_APICALL void GL_APIENTRY glBindTexture(GLenum target, GLuint texture) {
    STAGE_REAL(PFNGLBINDTEXTUREPROC, "glBindTexture");
    GLRecorder::record("glBindTexture", {static_cast<double>(target), static_cast<double>(texture)});
    real(target, texture);
}

// Only the number of textures is recorded: the array is output, and the driver has not filled it
// yet at this point.
GL_APICALL void GL_APIENTRY glGenTextures(GLsizei n, GLuint* textures) {
    STAGE_REAL(PFNGLGENTEXTURESPROC, "glGenTextures");
    GLRecorder::record("glGenTextures", {static_cast<double>(n)});
    real(n, textures);
}

GL_APICALL void GL_APIENTRY glDeleteTextures(GLsizei n, const GLuint* textures) {
    STAGE_REAL(PFNGLDELETETEXTURESPROC, "glDeleteTextures");
    // Here the names are input, so they follow the count: deleting textures 5 and 7 gives {2, 5,
    // 7}.
    std::vector<double> args{static_cast<double>(n)};
    for (GLsizei i = 0; i < n; ++i) args.push_back(textures[i]);
    GLRecorder::record("glDeleteTextures", std::move(args));
    real(n, textures);
}

GL_APICALL void GL_APIENTRY glEnableVertexAttribArray(GLuint index) {
    STAGE_REAL(PFNGLENABLEVERTEXATTRIBARRAYPROC, "glEnableVertexAttribArray");
    GLRecorder::record("glEnableVertexAttribArray", {static_cast<double>(index)});
    real(index);
}

GL_APICALL void GL_APIENTRY glDisableVertexAttribArray(GLuint index) {
    STAGE_REAL(PFNGLDISABLEVERTEXATTRIBARRAYPROC, "glDisableVertexAttribArray");
    GLRecorder::record("glDisableVertexAttribArray", {static_cast<double>(index)});
    real(index);
}

// The last argument is recorded as a number: the byte offset when a buffer is bound to
// GL_ARRAY_BUFFER, otherwise the client address. A double holds it exactly up to 2 to the power of
// 53.
GL_APICALL void GL_APIENTRY glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                                  GLsizei stride, const void* pointer) {
    STAGE_REAL(PFNGLVERTEXATTRIBPOINTERPROC, "glVertexAttribPointer");
    GLRecorder::record("glVertexAttribPointer",
                       {static_cast<double>(index), static_cast<double>(size), static_cast<double>(type),
                        static_cast<double>(normalized), static_cast<double>(stride),
                        static_cast<double>(reinterpret_cast<uintptr_t>(pointer))});
    real(index, size, type, normalized, stride, pointer);
}

// Scalar uniforms have no count entry, so their values begin at index 1, not at 2 as in the vector
// forms. A location of -1, which GL ignores silently, is recorded as well.
GL_APICALL void GL_APIENTRY glUniform1i(GLint location, GLint v0) {
    STAGE_REAL(PFNGLUNIFORM1IPROC, "glUniform1i");
    GLRecorder::record("glUniform1i", {static_cast<double>(location), static_cast<double>(v0)});
    real(location, v0);
}

// The count is in vectors, not numbers: a count of 2 reads 4 integers and gives a record of 6
// entries.
GL_APICALL void GL_APIENTRY glUniform2iv(GLint location, GLsizei count, const GLint* value) {
    STAGE_REAL(PFNGLUNIFORM2IVPROC, "glUniform2iv");
    GLRecorder::record("glUniform2iv", withCount(location, count, numbers(value, 2 * static_cast<size_t>(count))));
    real(location, count, value);
}

GL_APICALL void GL_APIENTRY glUniform3iv(GLint location, GLsizei count, const GLint* value) {
    STAGE_REAL(PFNGLUNIFORM3IVPROC, "glUniform3iv");
    GLRecorder::record("glUniform3iv", withCount(location, count, numbers(value, 3 * static_cast<size_t>(count))));
    real(location, count, value);
}

GL_APICALL void GL_APIENTRY glUniform4iv(GLint location, GLsizei count, const GLint* value) {
    STAGE_REAL(PFNGLUNIFORM4IVPROC, "glUniform4iv");
    GLRecorder::record("glUniform4iv", withCount(location, count, numbers(value, 4 * static_cast<size_t>(count))));
    real(location, count, value);
}

GL_APICALL void GL_APIENTRY glUniform1f(GLint location, GLfloat v0) {
    STAGE_REAL(PFNGLUNIFORM1FPROC, "glUniform1f");
    GLRecorder::record("glUniform1f", {static_cast<double>(location), v0});
    real(location, v0);
}

GL_APICALL void GL_APIENTRY glUniform2f(GLint location, GLfloat v0, GLfloat v1) {
    STAGE_REAL(PFNGLUNIFORM2FPROC, "glUniform2f");
    GLRecorder::record("glUniform2f", {static_cast<double>(location), v0, v1});
    real(location, v0, v1);
}

GL_APICALL void GL_APIENTRY glUniform3f(GLint location, GLfloat v0, GLfloat v1, GLfloat v2) {
    STAGE_REAL(PFNGLUNIFORM3FPROC, "glUniform3f");
    GLRecorder::record("glUniform3f", {static_cast<double>(location), v0, v1, v2});
    real(location, v0, v1, v2);
}

// The same vector set through glUniform4fv is recorded under that other name and with a count, so
// a test has to look for the form the code under test uses.
GL_APICALL void GL_APIENTRY glUniform4f(GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3) {
    STAGE_REAL(PFNGLUNIFORM4FPROC, "glUniform4f");
    GLRecorder::record("glUniform4f", {static_cast<double>(location), v0, v1, v2, v3});
    real(location, v0, v1, v2, v3);
}

GL_APICALL void GL_APIENTRY glUniform4fv(GLint location, GLsizei count, const GLfloat* value) {
    STAGE_REAL(PFNGLUNIFORM4FVPROC, "glUniform4fv");
    GLRecorder::record("glUniform4fv", withCount(location, count, floats(value, 4 * static_cast<size_t>(count))));
    real(location, count, value);
}

// The count is in matrices, with 4 floats each here, 9 for the 3 by 3 form and 16 for the 4 by 4
// form. The values are kept in the order passed in. The transpose flag is forwarded but not
// recorded.
GL_APICALL void GL_APIENTRY glUniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose,
                                               const GLfloat* value) {
    STAGE_REAL(PFNGLUNIFORMMATRIX2FVPROC, "glUniformMatrix2fv");
    GLRecorder::record("glUniformMatrix2fv", withCount(location, count, floats(value, 4 * static_cast<size_t>(count))));
    real(location, count, transpose, value);
}

GL_APICALL void GL_APIENTRY glUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose,
                                               const GLfloat* value) {
    STAGE_REAL(PFNGLUNIFORMMATRIX3FVPROC, "glUniformMatrix3fv");
    GLRecorder::record("glUniformMatrix3fv", withCount(location, count, floats(value, 9 * static_cast<size_t>(count))));
    real(location, count, transpose, value);
}

// A single matrix gives 18 entries: location, count and 16 floats.
GL_APICALL void GL_APIENTRY glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                               const GLfloat* value) {
    STAGE_REAL(PFNGLUNIFORMMATRIX4FVPROC, "glUniformMatrix4fv");
    GLRecorder::record("glUniformMatrix4fv",
                       withCount(location, count, floats(value, 16 * static_cast<size_t>(count))));
    real(location, count, transpose, value);
}

GL_APICALL void GL_APIENTRY glPixelStorei(GLenum pname, GLint param) {
    STAGE_REAL(PFNGLPIXELSTOREIPROC, "glPixelStorei");
    GLRecorder::record("glPixelStorei", {static_cast<double>(pname), static_cast<double>(param)});
    real(pname, param);
}

// Records the eight numeric arguments, with width and height at indexes 3 and 4. The pixels are
// left out, so the record can't tell an upload from an allocation with null pixels.
GL_APICALL void GL_APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                         GLsizei height, GLint border, GLenum format, GLenum type,
                                         const void* pixels) {
    STAGE_REAL(PFNGLTEXIMAGE2DPROC, "glTexImage2D");
    GLRecorder::record("glTexImage2D",
                       {static_cast<double>(target), static_cast<double>(level), static_cast<double>(internalformat),
                        static_cast<double>(width), static_cast<double>(height), static_cast<double>(border),
                        static_cast<double>(format), static_cast<double>(type)});
    real(target, level, internalformat, width, height, border, format, type, pixels);
}

// Up to the border the layout is that of glTexImage2D; index 6 then holds the byte size of the
// data in place of the format.
GL_APICALL void GL_APIENTRY glCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat,
                                                   GLsizei width, GLsizei height, GLint border, GLsizei imageSize,
                                                   const void* data) {
    STAGE_REAL(PFNGLCOMPRESSEDTEXIMAGE2DPROC, "glCompressedTexImage2D");
    GLRecorder::record("glCompressedTexImage2D",
                       {static_cast<double>(target), static_cast<double>(level), static_cast<double>(internalformat),
                        static_cast<double>(width), static_cast<double>(height), static_cast<double>(border),
                        static_cast<double>(imageSize)});
    real(target, level, internalformat, width, height, border, imageSize, data);
}

// The offsets take indexes 2 and 3, so width and height move to 4 and 5, compared with 3 and 4 in
// a full upload.
GL_APICALL void GL_APIENTRY glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                            GLsizei width, GLsizei height, GLenum format, GLenum type,
                                            const void* pixels) {
    STAGE_REAL(PFNGLTEXSUBIMAGE2DPROC, "glTexSubImage2D");
    GLRecorder::record("glTexSubImage2D",
                       {static_cast<double>(target), static_cast<double>(level), static_cast<double>(xoffset),
                        static_cast<double>(yoffset), static_cast<double>(width), static_cast<double>(height),
                        static_cast<double>(format), static_cast<double>(type)});
    real(target, level, xoffset, yoffset, width, height, format, type, pixels);
}

GL_APICALL void GL_APIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param) {
    STAGE_REAL(PFNGLTEXPARAMETERIPROC, "glTexParameteri");
    GLRecorder::record("glTexParameteri",
                       {static_cast<double>(target), static_cast<double>(pname), static_cast<double>(param)});
    real(target, pname, param);
}

// Records the target alone; the texture concerned is the one bound to it on the active unit, which
// the earlier glBindTexture and glActiveTexture records tell.
GL_APICALL void GL_APIENTRY glGenerateMipmap(GLenum target) {
    STAGE_REAL(PFNGLGENERATEMIPMAPPROC, "glGenerateMipmap");
    GLRecorder::record("glGenerateMipmap", {static_cast<double>(target)});
    real(target);
}

GL_APICALL void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    STAGE_REAL(PFNGLDRAWARRAYSPROC, "glDrawArrays");
    GLRecorder::record("glDrawArrays",
                       {static_cast<double>(mode), static_cast<double>(first), static_cast<double>(count)});
    real(mode, first, count);
}

// The index pointer or offset is not recorded. The count sits at index 1, while glDrawArrays has
// it at index 2 after the first vertex.
GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    STAGE_REAL(PFNGLDRAWELEMENTSPROC, "glDrawElements");
    GLRecorder::record("glDrawElements",
                       {static_cast<double>(mode), static_cast<double>(count), static_cast<double>(type)});
    real(mode, count, type, indices);
}

// The mask is unsigned, so a mask of all ones is recorded as 4294967295 and not as -1.
GL_APICALL void GL_APIENTRY glStencilFunc(GLenum func, GLint ref, GLuint mask) {
    STAGE_REAL(PFNGLSTENCILFUNCPROC, "glStencilFunc");
    GLRecorder::record("glStencilFunc", {static_cast<double>(func), static_cast<double>(ref), static_cast<double>(mask)});
    real(func, ref, mask);
}

GL_APICALL void GL_APIENTRY glStencilOp(GLenum fail, GLenum zfail, GLenum zpass) {
    STAGE_REAL(PFNGLSTENCILOPPROC, "glStencilOp");
    GLRecorder::record("glStencilOp", {static_cast<double>(fail), static_cast<double>(zfail), static_cast<double>(zpass)});
    real(fail, zfail, zpass);
}

GL_APICALL void GL_APIENTRY glStencilMask(GLuint mask) {
    STAGE_REAL(PFNGLSTENCILMASKPROC, "glStencilMask");
    GLRecorder::record("glStencilMask", {static_cast<double>(mask)});
    real(mask);
}

GL_APICALL void GL_APIENTRY glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    STAGE_REAL(PFNGLSCISSORPROC, "glScissor");
    GLRecorder::record("glScissor", {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
                                     static_cast<double>(height)});
    real(x, y, width, height);
}

GL_APICALL void GL_APIENTRY glDepthMask(GLboolean flag) {
    STAGE_REAL(PFNGLDEPTHMASKPROC, "glDepthMask");
    GLRecorder::record("glDepthMask", {static_cast<double>(flag)});
    real(flag);
}

// A framebuffer of 0 means the default one, so switching back from an off-screen target shows up
// as a record ending in 0.
GL_APICALL void GL_APIENTRY glBindFramebuffer(GLenum target, GLuint framebuffer) {
    STAGE_REAL(PFNGLBINDFRAMEBUFFERPROC, "glBindFramebuffer");
    GLRecorder::record("glBindFramebuffer", {static_cast<double>(target), static_cast<double>(framebuffer)});
    real(target, framebuffer);
}

GL_APICALL void GL_APIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    STAGE_REAL(PFNGLVIEWPORTPROC, "glViewport");
    GLRecorder::record("glViewport", {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
                                      static_cast<double>(height)});
    real(x, y, width, height);
}

// The combined bits make one number: colour and depth together are 16384 + 256 = 16640.
GL_APICALL void GL_APIENTRY glClear(GLbitfield mask) {
    STAGE_REAL(PFNGLCLEARPROC, "glClear");
    GLRecorder::record("glClear", {static_cast<double>(mask)});
    real(mask);
}

// Records the size in bytes and the usage but not the contents, so two uploads of equal size to
// the same target and with the same usage look alike.
GL_APICALL void GL_APIENTRY glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    STAGE_REAL(PFNGLBUFFERDATAPROC, "glBufferData");
    GLRecorder::record("glBufferData", {static_cast<double>(target), static_cast<double>(size), static_cast<double>(usage)});
    real(target, size, data, usage);
}

}  // extern "C"
