#pragma once

#include "stage/foundation/Types.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/foundation/math/Vec4.h"
#include "stage/renderer/RenderCommand.h"

#include <GLES2/gl2.h>

#include <sys/types.h>

namespace stage {

class GLProgramState;

// An indexed mesh. The renderer keeps the GL set-up of consecutive mesh commands of equal
// material id; each still sends its own uniforms and issues its own draw call.
class MeshCommand : public RenderCommand {
public:
    MeshCommand();
    ~MeshCommand() override;
    MeshCommand(const MeshCommand&) = delete;
    MeshCommand& operator=(const MeshCommand&) = delete;

    // Does not touch the material id (see genMaterialID).
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat, ssize_t indexCount,
              const Mat4& mv);

    void setCullFaceEnabled(bool enable) { _cullFaceEnabled = enable; }
    void setCullFace(GLenum cullFace) { _cullFace = cullFace; }
    void setDepthTestEnabled(bool enable) { _depthTestEnabled = enable; }
    void setDepthWriteEnabled(bool enable) { _depthWriteEnabled = enable; }
    void setDisplayColor(const Vec4& color) { _displayColor = color; }
    // Three Vec4 rows per joint; size counts Vec4 elements. Not owned.
    void setMatrixPalette(const float* matrixPalette) { _matrixPalette = matrixPalette; }
    void setMatrixPaletteSize(int size) { _matrixPaletteSize = size; }

    // Equal exactly for the same texture, program state object, mesh object and blend.
    void genMaterialID(GLuint texID, void* glProgramState, void* mesh, const BlendFunc& blend);
    uint32_t getMaterialID() const { return _materialID; }

    void preBatchDraw();
    void batchDraw();
    void postBatchDraw();
    void releaseVAO();

protected:
    void buildVAO();
    void applyRenderState();
    void restoreRenderState();

    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;  // not retained
    BlendFunc _blendType;
    Vec4 _displayColor{1.0f, 1.0f, 1.0f, 1.0f};
    const float* _matrixPalette = nullptr;
    int _matrixPaletteSize = 0;
    uint32_t _materialID = 0;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    GLenum _primitive = 0;
    GLenum _indexFormat = 0;
    ssize_t _indexCount = 0;
    bool _cullFaceEnabled = false;
    GLenum _cullFace = GL_BACK;
    bool _depthTestEnabled = false;
    bool _depthWriteEnabled = false;
    Mat4 _mv;
};

}  // namespace stage
