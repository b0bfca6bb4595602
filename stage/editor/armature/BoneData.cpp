/*
 * Creates bone descriptions and gives bounds-checked access to their ordered displays.
 */
#include "stage/editor/armature/BoneData.h"

namespace editor {

BoneData* BoneData::create() {
    auto* data = new BoneData();
    data->init();
    data->autorelease();
    return data;
}

void BoneData::addDisplayData(DisplayData* displayData) {
    // A null is dropped here, so it takes up no index.
    if (displayData != nullptr) displays.pushBack(displayData);
}

DisplayData* BoneData::getDisplayData(int index) {
    return index >= 0 && index < displays.size() ? displays.at(index) : nullptr;
}

}  // namespace editor
