#pragma once

#include "stage/renderer/CustomCommand.h"
#include "stage/scene/Node.h"

// A node whose whole drawing is a script function: each visited frame it queues one
// custom command that calls the function registered for it under the handler kind
// GL_NODE_DRAW with (a table of the 16 model-view matrix floats, the visit flags). The
// function is kept by the script handler registry, not by the node. Main thread only.
class GLNode : public stage::Node {
public:
    GLNode() = default;
    ~GLNode() override = default;

    void draw(stage::Renderer* renderer, const stage::Mat4& transform, uint32_t flags) override;
    // The command's body: calls the draw function, when there is one, through the Lua
    // engine's stack and empties the stack afterwards.
    void onDraw(const stage::Mat4& transform, uint32_t flags);

private:
    stage::CustomCommand _renderCmd;
};
