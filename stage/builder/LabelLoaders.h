/*
 * Declares the two loaders that build labels from records. Both sit on TintedLoader over
 * NodeLoader, with the node class they create as the second template argument, and override the
 * value types in which a label has properties of its own. createNode must return that same class,
 * since the handlers cast the node to it.
 */
#pragma once

#include "stage/builder/LabelNode.h"
#include "stage/builder/TintedLoader.h"
#include "stage/text/Label.h"

namespace builder {

// Bitmap-font labels: an empty label that the record fills.
class LabelBMFontLoader : public TintedLoader<NodeLoader, stage::Label> {
public:
    static LabelBMFontLoader* loader() { return makeLoader<LabelBMFontLoader>(); }

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
    void onHandlePropTypeFntFile(stage::Node* node, stage::Node* parent, const char* propertyName,
                                 const char* fntFile, SBReader* reader) override;
    void onHandlePropTypeText(stage::Node* node, stage::Node* parent, const char* propertyName,
                              const char* text, SBReader* reader) override;
};

// TTF labels: the record fills a LabelNode placeholder that the reader replaces.
class LabelTTFLoader : public TintedLoader<NodeLoader, LabelNode> {
public:
    static LabelTTFLoader* loader() { return makeLoader<LabelTTFLoader>(); }

protected:
    // Returns an empty LabelNode, which the handlers below fill in.
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
    void onHandlePropTypeFontTTF(stage::Node* node, stage::Node* parent, const char* propertyName,
                                 const char* fontTTF, SBReader* reader) override;
    void onHandlePropTypeText(stage::Node* node, stage::Node* parent, const char* propertyName,
                              const char* text, SBReader* reader) override;
    // Serves "fontSize" only; other float properties go to NodeLoader.
    void onHandlePropTypeFloatScale(stage::Node* node, stage::Node* parent, const char* propertyName,
                                    float floatScale, SBReader* reader) override;
    // Serves both the horizontal and the vertical alignment; a value outside 0..2 is logged and
    // ignored.
    void onHandlePropTypeIntegerLabeled(stage::Node* node, stage::Node* parent, const char* propertyName,
                                        int integerLabeled, SBReader* reader) override;
    void onHandlePropTypeSize(stage::Node* node, stage::Node* parent, const char* propertyName,
                              stage::Size size, SBReader* reader) override;
};

}  // namespace builder
