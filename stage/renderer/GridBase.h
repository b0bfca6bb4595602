#pragma once

// First slice of the grid behind grid effects: only what the grid node reads (whether the
// grid is active, and the calls that bracket the drawing of its target). The texture, the
// grabber, the meshes and their drawing grow from this one.

#include "stage/foundation/Ref.h"

namespace stage {

class Node;

class GridBase : public Ref {
public:
    ~GridBase() override = default;

    bool isActive() const { return _active; }
    void setActive(bool active) { _active = active; }

    // Switches to the grid's own 2D projection for drawing the target into its texture.
    void set2DProjection() {}
    // Starts capturing the target's drawing.
    void beforeDraw() {}
    // Stops capturing and draws the captured image through the mesh.
    void afterDraw(Node* target) { (void)target; }

protected:
    GridBase() = default;

    bool _active = false;
};

}  // namespace stage
