/*
 * Draws a node between its children: those with a negative local z-order are visited before it,
 * the rest after it.
 */
#include "stage/scene/ChildrenVisit.h"

#include "stage/scene/Node.h"

namespace stage {

void visitChildrenAroundDraw(Node* node, Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Vector<Node*>& children = node->getChildren();
    if (children.empty()) {
        node->draw(renderer, transform, flags);
        return;
    }
    // The first loop stops at the first non-negative child, so the children must be in z-order;
    // the second continues from that index.
    node->sortAllChildren();
    ssize_t i = 0;
    for (; i < children.size(); i++) {
        Node* child = children.at(i);
        if (child && child->getLocalZOrder() < 0) child->visit(renderer, transform, flags);
        else break;
    }
    node->draw(renderer, transform, flags);
    for (; i < children.size(); i++) {
        if (Node* child = children.at(i)) child->visit(renderer, transform, flags);
    }
}

}  // namespace stage
