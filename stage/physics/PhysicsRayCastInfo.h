#pragma once

#include "stage/foundation/math/Vec2.h"

namespace stage {

class PhysicsShape;

// What a ray cast reports for one shape it hits.
struct PhysicsRayCastInfo {
    PhysicsShape* shape = nullptr;  // the shape hit (not owned)
    Vec2 start;                     // where the ray starts
    Vec2 end;                       // where the ray ends
    Vec2 contact;                   // where it meets the shape
    Vec2 normal;                    // the shape's surface normal there
    float fraction = 0.0f;          // how far along the ray the contact lies, 0 to 1
};

}  // namespace stage
