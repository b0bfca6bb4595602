/*
 * Captures the state for drawing a texture atlas in init() and applies it in execute(), which
 * reads only what init() stored.
 */
#include "stage/renderer/BatchCommand.h"

#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"

namespace stage {

BatchCommand::BatchCommand() : _blendType(BlendFunc::DISABLE) {
    _type = Type::BATCH_COMMAND;
}

void BatchCommand::init(float globalOrder, GLProgram* glProgram, const BlendFunc& blendType,
                        TextureAtlas* textureAtlas, const Mat4& modelViewTransform) {
    _globalOrder = globalOrder;
    // Without an atlas or texture both names become 0; a texture the atlas gets later is not bound
    // until init() runs again.
    Texture2D* texture = textureAtlas != nullptr ? textureAtlas->getTexture() : nullptr;
    _textureID = texture != nullptr ? texture->getName() : 0;
    _alphaTextureID = texture != nullptr ? texture->getAlphaTextureName() : 0;
    _blendType = blendType;
    // The program and the atlas are kept as plain pointers, so both must outlive execute().
    _shader = glProgram;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
}

void BatchCommand::execute() {
    if (_shader != nullptr) {
        // GL sets uniforms on the program in use, so this comes first.
        _shader->use();
        _shader->setUniformsForBuiltins(_mv);
    }
    GL::bindTexture2D(_textureID);
    if (_alphaTextureID != 0) GL::bindTexture2DN(1, _alphaTextureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_textureAtlas != nullptr) _textureAtlas->drawQuads();
}

}  // namespace stage
