#pragma once

#include "stage/foundation/math/Mat4.h"

#include <cstdint>

namespace stage {

class Node;
class Renderer;

// Sorts the node's children and visits them around its own draw: the leading children of
// negative local z order, then the node's draw, then the rest, all with `transform` and
// `flags`. For the visits that bracket their subtree with commands of their own.
void visitChildrenAroundDraw(Node* node, Renderer* renderer, const Mat4& transform, uint32_t flags);

}  // namespace stage
