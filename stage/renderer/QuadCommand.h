#pragma once

#include "stage/foundation/Types.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/renderer/RenderCommand.h"

#include <GLES2/gl2.h>

#include <sys/types.h>

namespace stage {

class GLProgramState;

// Quads of one texture, program and blend function, batched by the renderer with the
// quad commands around it that share its material id.
class QuadCommand : public RenderCommand {
public:
    // The most quads the renderer's shared buffer holds; longer commands are drawn in pieces.
    static constexpr ssize_t MAX_QUADS = 10922;

    QuadCommand();

    // quads stay the caller's and must live until the frame is drawn. The material id is
    // recomputed only when the texture, program state or blend function change.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv, GLuint alphaTextureID = 0);

    // Binds the textures, sets the blend function and applies the program state.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    GLuint getAlphaTextureID() const { return _alphaTextureID; }
    V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    ssize_t getQuadCount() const { return _quadsCount; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mv; }

protected:
    void generateMaterialID();

    uint32_t _materialID = 0;
    GLuint _textureID = 0;
    GLuint _alphaTextureID = 0;
    GLProgramState* _glProgramState = nullptr;  // not retained
    BlendFunc _blendType;
    V3F_C4B_T2F_Quad* _quads = nullptr;
    ssize_t _quadsCount = 0;
    Mat4 _mv;
};

}  // namespace stage
