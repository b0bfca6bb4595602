#pragma once

#include "stage/builder/NodeLoader.h"

namespace builder {

// Nine-slice sprites, anchored at their corner until the record says otherwise.
class Scale9SpriteLoader : public NodeLoader {
public:
    static Scale9SpriteLoader* loader() { return makeLoader<Scale9SpriteLoader>(); }

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
    void onHandlePropTypeSpriteFrame(stage::Node* node, stage::Node* parent, const char* propertyName,
                                     stage::SpriteFrame* spriteFrame, SBReader* reader) override;
    void onHandlePropTypeColor3(stage::Node* node, stage::Node* parent, const char* propertyName,
                                stage::Color3B color, SBReader* reader) override;
    void onHandlePropTypeByte(stage::Node* node, stage::Node* parent, const char* propertyName,
                              unsigned char byte, SBReader* reader) override;
    void onHandlePropTypeBlendFunc(stage::Node* node, stage::Node* parent, const char* propertyName,
                                   stage::BlendFunc blendFunc, SBReader* reader) override;
    void onHandlePropTypeSize(stage::Node* node, stage::Node* parent, const char* propertyName,
                              stage::Size size, SBReader* reader) override;
    void onHandlePropTypeFloat(stage::Node* node, stage::Node* parent, const char* propertyName, float value,
                               SBReader* reader) override;
};

}  // namespace builder
