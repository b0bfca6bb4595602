/*
 * Builds one bone's list of keyframes in the order they are added, ignoring null ones; a lookup
 * takes a position in that list, not a frame number.
 */
#include "stage/editor/armature/MovementBoneData.h"

namespace editor {

MovementBoneData* MovementBoneData::create() {
    auto* data = new MovementBoneData();
    data->init();
    data->autorelease();
    return data;
}

void MovementBoneData::addFrameData(FrameData* frameData) {
    if (frameData != nullptr) frames.pushBack(frameData);
}

FrameData* MovementBoneData::getFrameData(int index) {
    return index >= 0 && index < frames.size() ? frames.at(index) : nullptr;
}

}  // namespace editor
