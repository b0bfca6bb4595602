#pragma once

#include "stage/ui/RichElement.h"

namespace stage {
class Node;
}

namespace stage::ui {

// Any node, placed as it is. The node is retained while the element lives; a null node
// contributes nothing.
class RichElementCustomNode : public RichElement {
public:
    // Autoreleased.
    static RichElementCustomNode* create(int tag, const Color3B& color, uint8_t opacity, Node* customNode);

    RichElementCustomNode() { _type = Type::CUSTOM; }
    ~RichElementCustomNode() override;

    bool init(int tag, const Color3B& color, uint8_t opacity, Node* customNode);

    Node* getCustomNode() const { return _customNode; }

private:
    Node* _customNode = nullptr;
};

}  // namespace stage::ui
