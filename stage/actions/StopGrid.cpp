/*
 * Deactivates a grid node's grid in a single step, at start.
 */
#include "stage/actions/StopGrid.h"

#include "stage/actions/ActionSupport.h"
#include "stage/renderer/GridBase.h"
#include "stage/scene/NodeGrid.h"

#include <new>

namespace stage {

StopGrid* StopGrid::create() {
    auto* action = new (std::nothrow) StopGrid();
    return autoreleaseOrDelete(action, action != nullptr);
}

void StopGrid::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    // The cast gives null for a null target or another kind of node, and the grid lookup is then
    // skipped.
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    GridBase* grid = _gridNodeTarget ? _gridNodeTarget->getGrid() : nullptr;
    if (grid && grid->isActive()) grid->setActive(false);
}

StopGrid* StopGrid::clone() const { return create(); }

StopGrid* StopGrid::reverse() const { return clone(); }

}  // namespace stage
