/*
 * Holds a reference to one contour and sizes the list of placed points from it once, at
 * construction.
 */
#include "stage/editor/armature/ColliderBody.h"

namespace editor {

ColliderBody::ColliderBody(ContourData* contour) : contourData(contour) {
    if (contourData == nullptr) return;
    contourData->retain();
    calculatedVertexList.assign(contourData->vertices.size(), stage::Vec2(0.0f, 0.0f));
}

ColliderBody::~ColliderBody() {
    if (contourData != nullptr) contourData->release();
}

}  // namespace editor
