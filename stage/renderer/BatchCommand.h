#pragma once

#include "stage/foundation/Types.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/renderer/RenderCommand.h"

#include <GLES2/gl2.h>

namespace stage {

class GLProgram;
class TextureAtlas;

// A whole texture atlas drawn with one program.
class BatchCommand : public RenderCommand {
public:
    BatchCommand();

    // Takes the texture names from the atlas's current texture. Nothing is retained.
    void init(float globalOrder, GLProgram* glProgram, const BlendFunc& blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform);
    void execute();

    GLuint getTextureID() const { return _textureID; }
    GLuint getAlphaTextureID() const { return _alphaTextureID; }

protected:
    GLuint _textureID = 0;
    GLuint _alphaTextureID = 0;
    GLProgram* _shader = nullptr;
    BlendFunc _blendType;
    TextureAtlas* _textureAtlas = nullptr;
    Mat4 _mv;
};

}  // namespace stage
