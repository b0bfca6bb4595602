/*
 * Lends render queue ids to group commands and takes them back for reuse. A command takes an id
 * when constructed, exchanges it in init and returns it when destroyed. Returning an id only marks
 * it free, so its queue stays in the renderer for the next taker.
 */
#include "stage/renderer/GroupCommand.h"

#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"

namespace stage {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer) {
    _groupMapping.max_load_factor(1.0f);
}

int GroupCommandManager::getGroupID() {
    for (auto& entry : _groupMapping) {
        if (!entry.second) {
            entry.second = true;
            return entry.first;
        }
    }
    // The renderer adds its default queue at index 0 in its constructor, so the first queue
    // created here gets id 1.
    int newID = _renderer->createRenderQueue();
    _groupMapping[newID] = true;
    return newID;
}

void GroupCommandManager::releaseGroupID(int groupID) {
    auto it = _groupMapping.find(groupID);
    if (it != _groupMapping.end()) it->second = false;
}

GroupCommand::GroupCommand() {
    _type = Type::GROUP_COMMAND;
    _renderer = currentRenderer();
    if (_renderer != nullptr) _renderQueueID = _renderer->getGroupCommandManager()->getGroupID();
}

GroupCommand::~GroupCommand() {
    // The renderer may be gone already at exit; only give the id back to a live one.
    if (_renderer != nullptr && _renderer == currentRenderer())
        _renderer->getGroupCommandManager()->releaseGroupID(_renderQueueID);
}

void GroupCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
    Renderer* renderer = currentRenderer();
    // Released before the new request, so the same id can be handed straight back instead of a new
    // queue being created.
    if (_renderer != nullptr && _renderer == renderer)
        _renderer->getGroupCommandManager()->releaseGroupID(_renderQueueID);
    _renderer = renderer;
    _renderQueueID = renderer != nullptr ? renderer->getGroupCommandManager()->getGroupID() : -1;
}

}  // namespace stage
