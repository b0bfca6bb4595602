/*
 * Creates autoreleased collision polygons and collects their vertices, repeated points included.
 */
#include "stage/editor/armature/ContourData.h"

namespace editor {

ContourData* ContourData::create() {
    auto* data = new ContourData();
    data->init();
    data->autorelease();
    return data;
}

void ContourData::addVertex(stage::Vec2& vertex) { vertices.push_back(vertex); }

}  // namespace editor
