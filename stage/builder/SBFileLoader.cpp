/*
 * Makes the placeholder and fills it from the property "sbFile", leaving other names to
 * NodeLoader. The cast is static, so the node passed in must be one that createNode made.
 */
#include "stage/builder/SBFileLoader.h"

#include "stage/builder/SBFile.h"

#include <cstring>

namespace builder {

stage::Node* SBFileLoader::createNode(stage::Node*, SBReader*) { return SBFile::create(); }

void SBFileLoader::onHandlePropTypeSBFile(stage::Node* node, stage::Node* parent, const char* propertyName,
                                          stage::Node* sbFileNode, SBReader* reader) {
    if (std::strcmp(propertyName, "sbFile") == 0)
        static_cast<SBFile*>(node)->setSBFileNode(sbFileNode);
    else
        NodeLoader::onHandlePropTypeSBFile(node, parent, propertyName, sbFileNode, reader);
}

}  // namespace builder
