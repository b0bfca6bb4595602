#pragma once

#include "stage/builder/NodeLoader.h"

namespace builder {

class SpriteLoader : public NodeLoader {
public:
    static SpriteLoader* loader() { return makeLoader<SpriteLoader>(); }

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
    void onHandlePropTypeSpriteFrame(stage::Node* node, stage::Node* parent, const char* propertyName,
                                     stage::SpriteFrame* spriteFrame, SBReader* reader) override;
    void onHandlePropTypeFlip(stage::Node* node, stage::Node* parent, const char* propertyName, bool* flip,
                              SBReader* reader) override;
    void onHandlePropTypeColor3(stage::Node* node, stage::Node* parent, const char* propertyName,
                                stage::Color3B color, SBReader* reader) override;
    void onHandlePropTypeByte(stage::Node* node, stage::Node* parent, const char* propertyName,
                              unsigned char byte, SBReader* reader) override;
    void onHandlePropTypeBlendFunc(stage::Node* node, stage::Node* parent, const char* propertyName,
                                   stage::BlendFunc blendFunc, SBReader* reader) override;
};

}  // namespace builder
