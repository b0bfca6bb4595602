#pragma once

#include "stage/foundation/math/Vec2.h"

namespace stage {

// Where two shapes touch: up to POINT_MAX contact points and the contact normal.
struct PhysicsContactData {
    static constexpr int POINT_MAX = 4;

    Vec2 points[POINT_MAX];
    int count = 0;  // points in use; readers clamp it to 0..POINT_MAX
    Vec2 normal;
};

}  // namespace stage
