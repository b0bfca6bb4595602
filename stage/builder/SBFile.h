#pragma once

#include "stage/scene/Node.h"

namespace builder {

// Placeholder of a nested document while its record is read; the nested root takes its
// place in the tree.
class SBFile : public stage::Node {
public:
    static SBFile* create();
    ~SBFile() override;

    stage::Node* getSBFileNode() const { return _sbFileNode; }
    void setSBFileNode(stage::Node* node);

private:
    stage::Node* _sbFileNode = nullptr;
};

}  // namespace builder
