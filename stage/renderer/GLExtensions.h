#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace stage {

// Entry points of the OpenGL ES 2.0 extensions the renderer calls (vertex array objects,
// buffer mapping). The GL library exports only core functions, so these are looked up
// through EGL once, on first use. A member is null when the driver lacks it.
struct GLExtensions {
    PFNGLGENVERTEXARRAYSOESPROC genVertexArraysOES = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArrayOES = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArraysOES = nullptr;
    PFNGLMAPBUFFEROESPROC mapBufferOES = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBufferOES = nullptr;
};

const GLExtensions& glExtensions();

}  // namespace stage
