/*
 * Holds a run of textured quads and the material they are drawn with. init stores the frame's data
 * and refreshes the material id, a hash the renderer compares to join neighbouring commands into
 * one draw call. useMaterial then sets the GL state once for such a run, from its first command.
 */
#include "stage/renderer/QuadCommand.h"

#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/GLStateCache.h"

#include <xxhash.h>

namespace stage {

QuadCommand::QuadCommand() : _blendType(BlendFunc::DISABLE) {
    _type = Type::QUAD_COMMAND;
}

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv,
                       GLuint alphaTextureID) {
    _globalOrder = globalOrder;
    _quads = quads;
    _quadsCount = quadCount;
    _mv = mv;
    // Quads, count and matrix are stored before this test because they change without affecting
    // the material id.
    if (_textureID == textureID && _glProgramState == glProgramState && _blendType == blendType) return;
    _textureID = textureID;
    _blendType = blendType;
    _glProgramState = glProgramState;
    _alphaTextureID = alphaTextureID;
    generateMaterialID();
}

void QuadCommand::generateMaterialID() {
    if (_glProgramState == nullptr || _glProgramState->getUniformCount() > 0) {
        // Own uniforms may differ between commands: never merge.
        _materialID = 0;
        return;
    }
    GLProgram* program = _glProgramState->getGLProgram();
    // Uses the GL program's name, not the state's address, so two program states without uniforms
    // of their own can still share a batch.
    const uint32_t key[4] = {program != nullptr ? static_cast<uint32_t>(program->getProgram()) : 0u,
                             static_cast<uint32_t>(_textureID), _blendType.src, _blendType.dst};
    _materialID = XXH32(key, sizeof(key), 0);
}

void QuadCommand::useMaterial() const {
    GL::bindTexture2D(_textureID);
    if (_alphaTextureID != 0) GL::bindTexture2DN(1, _alphaTextureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState != nullptr) _glProgramState->apply(_mv);
}

}  // namespace stage
