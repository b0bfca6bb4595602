#pragma once

#include "stage/builder/NodeLoader.h"

namespace builder {

class LayerLoader : public NodeLoader {
public:
    static LayerLoader* loader();

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
    void onHandlePropTypeCheck(stage::Node* node, stage::Node* parent, const char* propertyName, bool check,
                               SBReader* reader) override;
};

}  // namespace builder
