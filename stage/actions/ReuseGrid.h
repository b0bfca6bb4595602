#pragma once

#include "stage/actions/ActionInstant.h"

namespace stage {

class NodeGrid;

// Adds to the reuse count of a grid node's active grid, so that the next effects of the
// grid's kind and size deform what the previous one left instead of a flat grid. Does
// nothing to other nodes or without an active grid.
class ReuseGrid : public ActionInstant {
public:
    static ReuseGrid* create(int times);

    bool initWithTimes(int times);

    void startWithTarget(Node* target) override;
    ReuseGrid* clone() const override;
    // A clone.
    ReuseGrid* reverse() const override;

protected:
    ReuseGrid() = default;

    NodeGrid* _gridNodeTarget = nullptr;  // not retained
    int _times = 0;
};

}  // namespace stage
