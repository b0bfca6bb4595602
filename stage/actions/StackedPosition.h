#pragma once

#include "stage/foundation/math/Vec2.h"
#include "stage/scene/Node.h"

namespace stage {

// How the position actions write: each write first moves its start by whatever moved the
// node since its own previous write, so concurrent position actions and direct position
// changes add up instead of overwriting each other.
struct StackedPosition {
    Vec2 startPosition;
    Vec2 previousPosition;

    // At the action's start: both from the node's position.
    void rebase(const Node* target) { startPosition = previousPosition = target->getPosition(); }

    // Puts the node at start + offset, start first moved by the node's movement since the
    // previous write.
    void write(Node* target, const Vec2& offset) {
        const Vec2 current = target->getPosition();
        startPosition = startPosition + (current - previousPosition);
        const Vec2 next = startPosition + offset;
        target->setPosition(next);
        previousPosition = next;
    }
};

}  // namespace stage
