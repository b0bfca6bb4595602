#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/math/Vec2.h"

#include <cstdint>

namespace stage {

// One finger on the screen. The view keeps it alive from its first to its last phase
// and feeds it points in view coordinates (y down).
class Touch : public Ref {
public:
    // How a touch listener sees the touches of one event.
    enum class DispatchMode : int32_t {
        ALL_AT_ONCE = 0,  // all the touches of the event together
        ONE_BY_ONE = 1,   // one touch at a time
    };

    Touch() = default;

    int getID() const { return _id; }

    // Records a new point. The first call also captures the start point; the previous
    // point is not reset then, so a new touch reports (0, 0) as previous until it moves.
    void setTouchInfo(int id, float x, float y);

    // View coordinates, as recorded.
    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    // Scene coordinates (y up, design resolution units).
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // The last move, in scene coordinates.
    Vec2 getDelta() const;

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

}  // namespace stage
