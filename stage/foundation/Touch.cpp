/*
 * Shifts a touch's points on each update and converts them to scene coordinates only when asked.
 */
#include "stage/foundation/Touch.h"

#include "stage/foundation/DirectorHooks.h"

namespace stage {

void Touch::setTouchInfo(int id, float x, float y) {
    _id = id;
    // Must come before _point is overwritten, or the last move is lost.
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 Touch::getLocation() const { return DirectorHooks::convertToGL(_point); }

Vec2 Touch::getPreviousLocation() const { return DirectorHooks::convertToGL(_prevPoint); }

Vec2 Touch::getStartLocation() const { return DirectorHooks::convertToGL(_startPoint); }

// Both points are converted before subtracting, so the delta follows scene axes and units.
Vec2 Touch::getDelta() const { return getLocation() - getPreviousLocation(); }

}  // namespace stage
