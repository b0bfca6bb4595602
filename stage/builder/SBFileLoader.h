#pragma once

#include "stage/builder/NodeLoader.h"

namespace builder {

// Records of nested documents: a SBFile placeholder holding the nested root.
class SBFileLoader : public NodeLoader {
public:
    static SBFileLoader* loader() { return makeLoader<SBFileLoader>(); }

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
    void onHandlePropTypeSBFile(stage::Node* node, stage::Node* parent, const char* propertyName,
                                stage::Node* sbFileNode, SBReader* reader) override;
};

}  // namespace builder
