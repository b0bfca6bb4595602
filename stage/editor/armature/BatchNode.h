#pragma once

#include <memory>
#include <string>
#include <vector>

#include "stage/renderer/GroupCommand.h"
#include "stage/scene/Node.h"

namespace editor {

// A plain node that draws each run of consecutive armature children inside one render
// group, so their skins sort and batch together.
class BatchNode : public stage::Node {
public:
    static BatchNode* create();

    BatchNode() = default;
    ~BatchNode() override;

    bool init() override;
    void addChild(stage::Node* child, int zOrder, int tag) override;
    void addChild(stage::Node* child, int zOrder, const std::string& name) override;
    void removeChild(stage::Node* child, bool cleanup = true) override;
    void visit(stage::Renderer* renderer, const stage::Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(stage::Renderer* renderer, const stage::Mat4& transform, uint32_t flags) override;

    // Group commands handed out in the last frame (one per run of armatures).
    size_t getGroupCommandsUsed() const { return groupsUsed; }

private:
    void noteArmatureChild(stage::Node* child);
    // One command per run, from a pool kept frame to frame: a command is queued by address.
    void openGroup(stage::Renderer* renderer);

    std::vector<std::unique_ptr<stage::GroupCommand>> groupCommands;
    size_t groupsUsed = 0;
};

}  // namespace editor
