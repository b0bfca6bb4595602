#pragma once

#include "stage/actions/ActionInstant.h"

namespace stage {

class NodeGrid;

// Switches off the grid of a grid node: the node draws its content plainly again. The
// grid stays on the node, inactive. Does nothing to other nodes or without an active grid.
class StopGrid : public ActionInstant {
public:
    static StopGrid* create();

    void startWithTarget(Node* target) override;
    StopGrid* clone() const override;
    // A clone.
    StopGrid* reverse() const override;

protected:
    StopGrid() = default;

    NodeGrid* _gridNodeTarget = nullptr;  // not retained
};

}  // namespace stage
