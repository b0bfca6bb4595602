/*
 * Draws one indexed mesh from GL buffers in three steps that the renderer calls in order.
 * preBatchDraw sets up state, texture, blending and vertex input, batchDraw sends the uniforms and
 * draws, and postBatchDraw undoes the set-up. For a run of equal material ids the renderer calls
 * the first and last step on the run's first command only, and batchDraw on each one. Vertex input
 * comes from a vertex array object where supported, otherwise from buffers bound for the run.
 */
#include "stage/renderer/MeshCommand.h"

#include "stage/foundation/Configuration.h"
#include "stage/renderer/GLExtensions.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"

#include <xxhash.h>

#include <cstring>

namespace stage {

MeshCommand::MeshCommand() : _blendType(BlendFunc::DISABLE) {
    _type = Type::MESH_COMMAND;
}

MeshCommand::~MeshCommand() {
    releaseVAO();
}

void MeshCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
                       GLenum indexFormat, ssize_t indexCount, const Mat4& mv) {
    _globalOrder = globalOrder;
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = mv;
}

// Each pointer is split into two 32-bit halves, so the key is seven whole words (28 bytes) with no
// padding bytes to disturb the hash. Where pointers have 32 bits the upper halves are 0.
void MeshCommand::genMaterialID(GLuint texID, void* glProgramState, void* mesh, const BlendFunc& blend) {
    uint32_t key[7];
    const uint64_t state = reinterpret_cast<uintptr_t>(glProgramState);
    const uint64_t meshId = reinterpret_cast<uintptr_t>(mesh);
    key[0] = texID;
    key[1] = static_cast<uint32_t>(state);
    key[2] = static_cast<uint32_t>(state >> 32);
    key[3] = static_cast<uint32_t>(meshId);
    key[4] = static_cast<uint32_t>(meshId >> 32);
    key[5] = blend.src;
    key[6] = blend.dst;
    _materialID = XXH32(key, sizeof(key), 0);
}

void MeshCommand::applyRenderState() {
    if (_cullFaceEnabled) {
        glEnable(GL_CULL_FACE);
        glCullFace(_cullFace);
    }
    if (_depthTestEnabled) glEnable(GL_DEPTH_TEST);
    if (_depthWriteEnabled) glDepthMask(GL_TRUE);
}

// Switches off what applyRenderState switched on, not back to earlier values. It reads the same
// flags, so they must not change between preBatchDraw and postBatchDraw.
void MeshCommand::restoreRenderState() {
    if (_cullFaceEnabled) glDisable(GL_CULL_FACE);
    if (_depthTestEnabled) glDisable(GL_DEPTH_TEST);
    if (_depthWriteEnabled) glDepthMask(GL_FALSE);
}

void MeshCommand::buildVAO() {
    releaseVAO();
    const GLExtensions& ext = glExtensions();
    // Returning here leaves _vao at 0, which makes preBatchDraw bind the buffers and attributes
    // itself.
    if (ext.genVertexArraysOES == nullptr || _glProgramState == nullptr) return;
    ext.genVertexArraysOES(1, &_vao);
    GL::bindVAO(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    const uint32_t flags = _glProgramState->getVertexAttribsFlags();
    for (GLuint i = 0; i < 32; ++i)
        if (flags & (1u << i)) glEnableVertexAttribArray(i);
    _glProgramState->applyAttributes(false);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The vertex array records the index buffer binding, so it is unbound before that binding is
    // cleared; the other order would leave it without indices. The vertex buffer was already
    // captured by the attribute pointers.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO() {
    if (_vao == 0) return;
    const GLExtensions& ext = glExtensions();
    if (ext.deleteVertexArraysOES != nullptr) ext.deleteVertexArraysOES(1, &_vao);
    _vao = 0;
    GL::bindVAO(0);
}

void MeshCommand::preBatchDraw() {
    applyRenderState();
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    // Built on the first draw and kept for later frames, until releaseVAO sets _vao back to 0.
    if (Configuration::getInstance()->supportsShareableVAO() && _vao == 0) buildVAO();
    if (_vao != 0) {
        GL::bindVAO(_vao);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        // Exactly the mesh's arrays, also when it gives its program none: an array the
        // previous draw left enabled would be read through its old pointer, into a buffer
        // that may be gone.
        GL::enableVertexAttribs(_glProgramState != nullptr ? _glProgramState->getVertexAttribsFlags() : 0);
        if (_glProgramState != nullptr) _glProgramState->applyAttributes(false);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

void MeshCommand::batchDraw() {
    if (_glProgramState != nullptr) {
        _glProgramState->setUniformVec4("u_color", _displayColor);
        if (_matrixPaletteSize != 0 && _matrixPalette != nullptr) {
            const float* palette = _matrixPalette;
            const int size = _matrixPaletteSize;
            // The lambda copies the pointer, not the floats, so the palette must stay alive until
            // the callback has run. The size counts Vec4s: two joints of three rows give 6, which
            // reads 24 floats.
            _glProgramState->setUniformCallback("u_matrixPalette", [palette, size](GLProgram*, Uniform* uniform) {
                glUniform4fv(uniform->location, size, palette);
            });
        }
        _glProgramState->applyGLProgram(_mv);
        _glProgramState->applyUniforms();
    }
    // With an index buffer bound, the null pointer is a byte offset of 0, so drawing starts at the
    // first index.
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    if (Renderer* renderer = currentRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_indexCount);
    }
}

void MeshCommand::postBatchDraw() {
    restoreRenderState();
    if (_vao != 0) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

}  // namespace stage
