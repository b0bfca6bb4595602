/*
 * Builds an element around a node and holds one reference to it from init until destruction, or
 * until init runs again with another node.
 */
#include "stage/ui/RichElementCustomNode.h"

#include "stage/foundation/Macros.h"
#include "stage/scene/Node.h"

#include <new>

namespace stage::ui {

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, uint8_t opacity,
                                                     Node* customNode) {
    auto* element = new (std::nothrow) RichElementCustomNode();
    if (element && element->init(tag, color, opacity, customNode)) {
        element->autorelease();
        return element;
    }
    delete element;
    return nullptr;
}

RichElementCustomNode::~RichElementCustomNode() { STAGE_SAFE_RELEASE(_customNode); }

bool RichElementCustomNode::init(int tag, const Color3B& color, uint8_t opacity, Node* customNode) {
    RichElement::init(tag, color, opacity);
    // Retains before releasing, so calling init again with the same node can't drop its last
    // reference in between.
    STAGE_SAFE_RETAIN(customNode);
    STAGE_SAFE_RELEASE(_customNode);
    _customNode = customNode;
    return true;
}

}  // namespace stage::ui
