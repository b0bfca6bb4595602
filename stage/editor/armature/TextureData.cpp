/*
 * Builds autoreleased image-part records and guards their contour list: null contours are ignored
 * and an index outside it gives null.
 */
#include "stage/editor/armature/TextureData.h"

namespace editor {

TextureData* TextureData::create() {
    auto* data = new TextureData();
    data->init();
    data->autorelease();
    return data;
}

void TextureData::addContourData(ContourData* contourData) {
    if (contourData != nullptr) contours.pushBack(contourData);
}

ContourData* TextureData::getContourData(int index) {
    return index >= 0 && index < contours.size() ? contours.at(index) : nullptr;
}

}  // namespace editor
