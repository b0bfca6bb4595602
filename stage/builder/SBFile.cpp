/*
 * Keeps one reference to the nested root; retaining before releasing lets setSBFileNode take the
 * node it already holds, and null clears it.
 */
#include "stage/builder/SBFile.h"

#include "stage/foundation/Macros.h"

#include <new>

namespace builder {

SBFile* SBFile::create() {
    auto* file = new (std::nothrow) SBFile();
    if (file && file->init()) {
        file->autorelease();
        return file;
    }
    delete file;
    return nullptr;
}

SBFile::~SBFile() { STAGE_SAFE_RELEASE(_sbFileNode); }

void SBFile::setSBFileNode(stage::Node* node) {
    STAGE_SAFE_RETAIN(node);
    STAGE_SAFE_RELEASE(_sbFileNode);
    _sbFileNode = node;
}

}  // namespace builder
