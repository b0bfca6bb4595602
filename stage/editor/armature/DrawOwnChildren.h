#pragma once

#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"
#include "stage/scene/Node.h"

namespace editor {

// The visit of a node whose draw draws its children itself: one model-view matrix loaded
// for all of them, the children sorted but not visited one by one.
inline void visitDrawingOwnChildren(stage::Node* node, stage::Renderer* renderer, const stage::Mat4& parentTransform,
                                    uint32_t parentFlags) {
    if (!node->isVisible()) return;
    const uint32_t flags = node->processParentFlags(parentTransform, parentFlags);
    stage::Director* director = stage::Director::getInstance();
    director->pushMatrix(stage::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, node->getModelViewTransform());
    node->sortAllChildren();
    node->draw(renderer, node->getModelViewTransform(), flags);
    director->popMatrix(stage::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

}  // namespace editor
