/*
 * Creates autoreleased display descriptions, copies one into another and strips an image name's
 * extension; copying from null leaves the target as it was, and a leading-dot name such as ".png"
 * becomes empty.
 */
#include "stage/editor/armature/DisplayData.h"

namespace editor {

DisplayData* DisplayData::create() {
    auto* data = new DisplayData();
    data->autorelease();
    return data;
}

std::string DisplayData::changeDisplayToTexture(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void DisplayData::copy(DisplayData* other) {
    if (other == nullptr) return;
    name = other->name;
    displayType = other->displayType;
}

}  // namespace editor
