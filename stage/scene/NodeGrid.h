#pragma once

#include "stage/renderer/CustomCommand.h"
#include "stage/renderer/GroupCommand.h"
#include "stage/scene/Node.h"

namespace stage {

class GridBase;

// Renders its subtree, and an optional target node that is not a child, through a grid
// effect: the grid captures the drawing and then draws the captured image deformed. The
// grid actions install the grid with setGrid.
class NodeGrid : public Node {
public:
    static NodeGrid* create();

    NodeGrid() = default;
    ~NodeGrid() override;

    // Retained; visited inside the grid before the children.
    void setTarget(Node* target);
    Node* getTarget() const { return _gridTarget; }
    // Retained.
    void setGrid(GridBase* grid);
    GridBase* getGrid() const { return _nodeGrid; }

    // Bracket the subtree's drawing while a grid is set and active.
    void onGridBeginDraw();
    void onGridEndDraw();

    // Passes only 0 or FLAGS_TRANSFORM_DIRTY down to the subtree.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    Node* _gridTarget = nullptr;
    GridBase* _nodeGrid = nullptr;
    GroupCommand _groupCommand;
    CustomCommand _gridBeginCommand;
    CustomCommand _gridEndCommand;
};

}  // namespace stage
