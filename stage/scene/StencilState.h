#pragma once

#include <GLES2/gl2.h>

namespace stage {

// The stencil and depth-write state that a stencil clipping pass changes: read from GL
// before the pass and written back after it, so nested and sibling clippings leave GL as
// they found it. Also the full-screen quad that clears one stencil level.
struct StencilState {
    GLboolean enabled = GL_FALSE;
    GLuint writeMask = ~0u;
    GLenum func = GL_ALWAYS;
    GLint ref = 0;
    GLuint valueMask = ~0u;
    GLenum fail = GL_KEEP;
    GLenum depthFail = GL_KEEP;
    GLenum depthPass = GL_KEEP;
    GLboolean depthWriteMask = GL_TRUE;

    bool operator==(const StencilState& o) const {
        return enabled == o.enabled && writeMask == o.writeMask && func == o.func && ref == o.ref &&
               valueMask == o.valueMask && fail == o.fail && depthFail == o.depthFail && depthPass == o.depthPass &&
               depthWriteMask == o.depthWriteMask;
    }

    // Reads the current GL state.
    void read();
    // Writes back the stencil function, operations and write mask, and switches the
    // stencil test off when it was off (the depth write mask is left to the caller).
    void restoreStencil() const;

    // Draws a quad over the whole viewport with the director's matrices set to identity,
    // through whatever stencil function and operations are current.
    static void drawFullScreenQuad();
};

}  // namespace stage
