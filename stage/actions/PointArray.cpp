/*
 * Keeps control points by value in one vector and checks or clamps an index before it reaches that
 * vector. Points are copied on the way in and out, so callers hold no reference into the list.
 * reverse and clone fill a fresh autoreleased array directly.
 */
#include "stage/actions/PointArray.h"

#include <algorithm>
#include <new>

namespace stage {

PointArray* PointArray::create(ssize_t) {
    auto* points = new (std::nothrow) PointArray();
    if (points) points->autorelease();
    return points;
}

void PointArray::addControlPoint(Vec2 controlPoint) { _controlPoints.push_back(controlPoint); }

void PointArray::insertControlPoint(Vec2& controlPoint, ssize_t index) {
    // The upper bound is count(), so an index past the end appends: in a list of 3, index 9
    // becomes 3 and -2 becomes 0.
    index = std::clamp<ssize_t>(index, 0, count());
    _controlPoints.insert(_controlPoints.begin() + index, controlPoint);
}

void PointArray::replaceControlPoint(Vec2& controlPoint, ssize_t index) {
    if (index < 0 || index >= count()) return;
    _controlPoints[static_cast<size_t>(index)] = controlPoint;
}

void PointArray::removeControlPointAtIndex(ssize_t index) {
    if (index < 0 || index >= count()) return;
    _controlPoints.erase(_controlPoints.begin() + index);
}

Vec2 PointArray::getControlPointAtIndex(ssize_t index) const {
    // Must come before the clamp, whose upper bound would be -1 here, below its lower bound.
    if (_controlPoints.empty()) return Vec2::ZERO;
    return _controlPoints[static_cast<size_t>(std::clamp<ssize_t>(index, 0, count() - 1))];
}

PointArray* PointArray::reverse() const {
    PointArray* copy = create(0);
    if (copy) copy->_controlPoints.assign(_controlPoints.rbegin(), _controlPoints.rend());
    return copy;
}

PointArray* PointArray::clone() const {
    PointArray* copy = create(0);
    if (copy) copy->_controlPoints = _controlPoints;
    return copy;
}

void PointArray::setControlPoints(std::vector<Vec2*>* controlPoints) {
    _controlPoints.clear();
    if (controlPoints == nullptr) return;
    for (Vec2* point : *controlPoints) {
        if (point) _controlPoints.push_back(*point);
        // Each point must be its own allocation made with new, listed once, because it is freed
        // here after its value is copied. Null entries are skipped.
        delete point;
    }
    delete controlPoints;
}

}  // namespace stage
