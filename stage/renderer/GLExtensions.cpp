/*
 * Looks up extension functions by name through EGL and keeps the pointers in one shared table.
 */
#include "stage/renderer/GLExtensions.h"

#include <EGL/egl.h>

namespace stage {

namespace {

template <class F>
void lookUp(F& entry, const char* name) {
    entry = reinterpret_cast<F>(eglGetProcAddress(name));
}

GLExtensions load() {
    GLExtensions ext;
    lookUp(ext.genVertexArraysOES, "glGenVertexArraysOES");
    lookUp(ext.bindVertexArrayOES, "glBindVertexArrayOES");
    lookUp(ext.deleteVertexArraysOES, "glDeleteVertexArraysOES");
    lookUp(ext.mapBufferOES, "glMapBufferOES");
    lookUp(ext.unmapBufferOES, "glUnmapBufferOES");
    return ext;
}

}  // namespace

const GLExtensions& glExtensions() {
    // Filled once, on the first call; later calls return the same table, so test a member for null
    // before calling it.
    static const GLExtensions ext = load();
    return ext;
}

}  // namespace stage
