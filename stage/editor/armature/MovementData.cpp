/*
 * Files tracks under the bone name they carry when added, so the name must be set beforehand;
 * renaming a track later does not move it.
 */
#include "stage/editor/armature/MovementData.h"

namespace editor {

MovementData* MovementData::create() {
    auto* data = new MovementData();
    data->autorelease();
    return data;
}

void MovementData::addMovementBoneData(MovementBoneData* movementBoneData) {
    if (movementBoneData != nullptr) tracks.insert(movementBoneData->boneName, movementBoneData);
}

MovementBoneData* MovementData::getMovementBoneData(const std::string& boneName) { return tracks.at(boneName); }

}  // namespace editor
