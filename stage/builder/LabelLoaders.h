#pragma once

#include "stage/builder/NodeLoader.h"

namespace builder {

// Bitmap-font labels: an empty label that the record fills.
class LabelBMFontLoader : public NodeLoader {
public:
    static LabelBMFontLoader* loader() { return makeLoader<LabelBMFontLoader>(); }

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
    void onHandlePropTypeColor3(stage::Node* node, stage::Node* parent, const char* propertyName,
                                stage::Color3B color, SBReader* reader) override;
    void onHandlePropTypeByte(stage::Node* node, stage::Node* parent, const char* propertyName,
                              unsigned char byte, SBReader* reader) override;
    void onHandlePropTypeBlendFunc(stage::Node* node, stage::Node* parent, const char* propertyName,
                                   stage::BlendFunc blendFunc, SBReader* reader) override;
    void onHandlePropTypeFntFile(stage::Node* node, stage::Node* parent, const char* propertyName,
                                 const char* fntFile, SBReader* reader) override;
    void onHandlePropTypeText(stage::Node* node, stage::Node* parent, const char* propertyName,
                              const char* text, SBReader* reader) override;
};

// TTF labels: the record fills a LabelNode placeholder that the reader replaces.
class LabelTTFLoader : public NodeLoader {
public:
    static LabelTTFLoader* loader() { return makeLoader<LabelTTFLoader>(); }

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
    void onHandlePropTypeColor3(stage::Node* node, stage::Node* parent, const char* propertyName,
                                stage::Color3B color, SBReader* reader) override;
    void onHandlePropTypeByte(stage::Node* node, stage::Node* parent, const char* propertyName,
                              unsigned char byte, SBReader* reader) override;
    void onHandlePropTypeBlendFunc(stage::Node* node, stage::Node* parent, const char* propertyName,
                                   stage::BlendFunc blendFunc, SBReader* reader) override;
    void onHandlePropTypeFontTTF(stage::Node* node, stage::Node* parent, const char* propertyName,
                                 const char* fontTTF, SBReader* reader) override;
    void onHandlePropTypeText(stage::Node* node, stage::Node* parent, const char* propertyName,
                              const char* text, SBReader* reader) override;
    void onHandlePropTypeFloatScale(stage::Node* node, stage::Node* parent, const char* propertyName,
                                    float floatScale, SBReader* reader) override;
    void onHandlePropTypeIntegerLabeled(stage::Node* node, stage::Node* parent, const char* propertyName,
                                        int integerLabeled, SBReader* reader) override;
    void onHandlePropTypeSize(stage::Node* node, stage::Node* parent, const char* propertyName,
                              stage::Size size, SBReader* reader) override;
};

}  // namespace builder
