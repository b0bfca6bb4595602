/*
 * Declares the loader that turns a record into a scroll view. There is one handler for each type
 * of value it claims: sizes, checks, nested documents, floats and labeled integers. A handler sees
 * every property of its type, so it must pass the names it does not know to NodeLoader, or the
 * common node properties would be lost.
 */
#pragma once

#include "stage/builder/NodeLoader.h"

namespace builder {

// Scroll views; their container is a nested document.
class ScrollViewLoader : public NodeLoader {
public:
    static ScrollViewLoader* loader() { return makeLoader<ScrollViewLoader>(); }

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
    void onHandlePropTypeSize(stage::Node* node, stage::Node* parent, const char* propertyName,
                              stage::Size size, SBReader* reader) override;
    void onHandlePropTypeCheck(stage::Node* node, stage::Node* parent, const char* propertyName, bool check,
                               SBReader* reader) override;
    void onHandlePropTypeSBFile(stage::Node* node, stage::Node* parent, const char* propertyName,
                                stage::Node* sbFileNode, SBReader* reader) override;
    void onHandlePropTypeFloat(stage::Node* node, stage::Node* parent, const char* propertyName, float value,
                               SBReader* reader) override;
    void onHandlePropTypeIntegerLabeled(stage::Node* node, stage::Node* parent, const char* propertyName,
                                        int integerLabeled, SBReader* reader) override;
};

}  // namespace builder
