#pragma once

#include "stage/foundation/math/Vec2.h"

#include "stage/physics/ChipmunkLibrary.h"

#include <cmath>
#include <limits>

namespace stage {

// "Infinite" mass, moment or density everywhere in the physics classes.
constexpr float PHYSICS_INFINITY = std::numeric_limits<float>::infinity();

// Conversions between the engine's float points and the library's double vectors, and
// between engine rotations (degrees, clockwise) and library angles (radians,
// counter-clockwise).
class PhysicsHelper {
public:
    static cpVect point2cpv(const Vec2& p) { return cpv(p.x, p.y); }
    static Vec2 cpv2point(const cpVect& v) { return Vec2(static_cast<float>(v.x), static_cast<float>(v.y)); }
    static void cpvs2points(const cpVect* vectors, Vec2* points, int count) {
        for (int i = 0; i < count; ++i) points[i] = cpv2point(vectors[i]);
    }
    static void points2cpvs(const Vec2* points, cpVect* vectors, int count) {
        for (int i = 0; i < count; ++i) vectors[i] = point2cpv(points[i]);
    }
    static cpFloat degrees2angle(float degrees) { return static_cast<float>(degrees * (-M_PI / 180.0)); }
    static float angle2degrees(cpFloat angle) { return static_cast<float>(angle * (-180.0 / M_PI)); }
    static bool isFinite(const Vec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
};

}  // namespace stage
