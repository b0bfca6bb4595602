#pragma once

#include "stage/builder/TintedLoader.h"

namespace builder {

// Nine-slice sprites, anchored at their corner until the record says otherwise.
// "blendFunc" is claimed and not applied: the slices draw with their own.
class Scale9SpriteLoader : public TintedLoader<NodeLoader, void> {
public:
    static Scale9SpriteLoader* loader() { return makeLoader<Scale9SpriteLoader>(); }

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
    void onHandlePropTypeSpriteFrame(stage::Node* node, stage::Node* parent, const char* propertyName,
                                     stage::SpriteFrame* spriteFrame, SBReader* reader) override;
    void onHandlePropTypeSize(stage::Node* node, stage::Node* parent, const char* propertyName,
                              stage::Size size, SBReader* reader) override;
    void onHandlePropTypeFloat(stage::Node* node, stage::Node* parent, const char* propertyName, float value,
                               SBReader* reader) override;
};

}  // namespace builder
