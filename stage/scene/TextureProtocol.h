#pragma once

#include "stage/scene/BlendProtocol.h"

namespace stage {

class Texture2D;

// Nodes that draw one texture expose it (and their blend function) through this interface.
class TextureProtocol : public BlendProtocol {
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

}  // namespace stage
