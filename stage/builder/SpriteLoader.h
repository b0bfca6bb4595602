/*
 * Declares the loader for plain sprites. Naming stage::Sprite as the Target of TintedLoader makes
 * "blendFunc" take effect on the sprite, so only the creation, frame and flip handlers are added
 * here.
 */
#pragma once

#include "stage/builder/TintedLoader.h"
#include "stage/scene/Sprite.h"

namespace builder {

class SpriteLoader : public TintedLoader<NodeLoader, stage::Sprite> {
public:
    static SpriteLoader* loader() { return makeLoader<SpriteLoader>(); }

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
    void onHandlePropTypeSpriteFrame(stage::Node* node, stage::Node* parent, const char* propertyName,
                                     stage::SpriteFrame* spriteFrame, SBReader* reader) override;
    void onHandlePropTypeFlip(stage::Node* node, stage::Node* parent, const char* propertyName, bool* flip,
                              SBReader* reader) override;
};

}  // namespace builder
