/*
 * Keeps one body per collision contour and moves the points of them all by a matrix. Contours are
 * added first, and updateTransform then rewrites the placed points from the original ones, so
 * repeated moves do not add up. A new detector is inactive and places nothing until
 * setActive(true).
 */
#include "stage/editor/armature/ColliderDetector.h"

#include <algorithm>

#include "stage/foundation/math/AffineTransform.h"

namespace editor {

ColliderDetector* ColliderDetector::create(Bone* bone) {
    auto* detector = new ColliderDetector();
    detector->init(bone);
    detector->autorelease();
    return detector;
}

ColliderDetector::~ColliderDetector() { colliderBodyList.clear(); }

bool ColliderDetector::init() {
    colliderBodyList.clear();
    return true;
}

bool ColliderDetector::init(Bone* owner) {
    // Bodies from an earlier use are dropped; the active flag stays as it was.
    init();
    setBone(owner);
    return true;
}

void ColliderDetector::addContourData(ContourData* contour) {
    if (contour == nullptr) return;
    auto* body = new ColliderBody(contour);
    colliderBodyList.pushBack(body);
    // Drops the creation reference, leaving the list as the body's owner.
    body->release();
}

void ColliderDetector::addContourDataList(const stage::Vector<ContourData*>& contours) {
    for (ContourData* contour : contours) addContourData(contour);
}

void ColliderDetector::updateTransform(const stage::Mat4& matrix) {
    // The points keep their last places while inactive, until the next update after activation.
    if (!active) return;
    for (ColliderBody* body : colliderBodyList) {
        const auto& points = body->contourData->vertices;
        // The list was sized from the contour; a contour grown since keeps only the first points.
        const size_t count = std::min(points.size(), body->calculatedVertexList.size());
        for (size_t i = 0; i < count; ++i)
            body->calculatedVertexList[i] = stage::PointApplyTransform(points[i], matrix);
    }
}

}  // namespace editor
