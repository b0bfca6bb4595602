#pragma once

#include "stage/foundation/Ref.h"
#include "stage/renderer/RenderCommand.h"

#include <cstdint>
#include <unordered_map>

namespace stage {

class Renderer;

// Hands out render queue ids to group commands and takes them back. Owned by the renderer.
class GroupCommandManager : public Ref {
public:
    explicit GroupCommandManager(Renderer* renderer);

    // A free id, or a new render queue of the renderer when none is free.
    int getGroupID();
    void releaseGroupID(int groupID);

protected:
    Renderer* _renderer;  // the owner
    std::unordered_map<int, bool> _groupMapping;
};

// A nested render queue drawn at the command's own place. Its id comes from the current
// renderer's manager; with no renderer installed the id is -1 and the group draws nothing.
class GroupCommand : public RenderCommand {
public:
    GroupCommand();
    ~GroupCommand() override;
    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    // Gives the id back and takes one again (possibly the same).
    void init(float globalOrder);
    int getRenderQueueID() const { return _renderQueueID; }

protected:
    int _renderQueueID = -1;
    Renderer* _renderer = nullptr;  // whose manager gave the id
};

}  // namespace stage
