/*
 * Keeps an armature's movements by name, with a separate list of names in the order added, which
 * playback by index reads; null movements are ignored.
 */
#include "stage/editor/armature/AnimationData.h"

namespace editor {

AnimationData* AnimationData::create() {
    auto* data = new AnimationData();
    data->autorelease();
    return data;
}

void AnimationData::addMovement(MovementData* movementData) {
    if (movementData == nullptr) return;
    movements.insert(movementData->name, movementData);
    movementOrder.push_back(movementData->name);
}

MovementData* AnimationData::getMovement(const std::string& movementName) { return movements.at(movementName); }

}  // namespace editor
