#pragma once

// A scope that puts back the GL state it found: for drawing that runs outside the
// renderer's queue (a script calling a node's draw function at any time). It keeps the
// current program, blending, the active texture unit and the textures of unit 0 and the
// active unit, the bound buffers and vertex array, the first vertex attribute arrays and
// the line width. The state cache is left agreeing with the state put back (what it knew
// that was wrong is forgotten), so later cached calls still reach GL; inside the scope it
// starts empty, so that drawing there reaches GL whatever state it found. Main thread,
// with the GL context current.
#include "stage/platform/GLVertexAttribState.h"
#include "stage/renderer/GLStateCache.h"

#include <GLES2/gl2.h>

namespace stage {

class GLStateKeeper {
public:
    GLStateKeeper();
    ~GLStateKeeper();
    GLStateKeeper(const GLStateKeeper&) = delete;
    GLStateKeeper& operator=(const GLStateKeeper&) = delete;

    // The attribute arrays kept: the 16 the state cache tracks.
    static constexpr int kKeptAttributes = 16;

private:
    // The cache as it will be put back: its entries that disagree with the state found
    // are unknown, the attribute arrays and vertex array as found.
    void keepCacheInStep();

    GL::StateSnapshot _cache;
    GLint _program = 0;
    GLboolean _blend = GL_FALSE;
    GLint _blendSourceRGB = GL_ONE, _blendDestinationRGB = GL_ZERO;
    GLint _blendSourceAlpha = GL_ONE, _blendDestinationAlpha = GL_ZERO;
    GLint _activeTexture = GL_TEXTURE0;
    GLint _textureUnit0 = 0;
    GLint _textureActive = 0;
    GLint _arrayBuffer = 0;
    GLint _elementBuffer = 0;
    GLint _vao = 0;
    bool _hasVao = false;
    GLfloat _lineWidth = 1;
    int _attributeCount = 0;
    GLVertexAttribState _attributes[kKeptAttributes];
};

}  // namespace stage
