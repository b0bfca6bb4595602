/*
 * Displaces the vertices of a grid in z on every update, by a sine wave whose phase runs with time
 * and whose strength fades with distance from a centre. Without a vertex grid an update does
 * nothing.
 */
#include "stage/actions/Ripple3D.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <cmath>
#include <new>

namespace stage {

using namespace grideffect;

Ripple3D* Ripple3D::create(float duration, const Size& gridSize, const Vec2& position, float radius,
                           unsigned int waves, float amplitude) {
    auto* action = new (std::nothrow) Ripple3D();
    return autoreleaseOrDelete(
        action, action && action->initWithDuration(duration, gridSize, position, radius, waves, amplitude));
}

bool Ripple3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                                unsigned int waves, float amplitude) {
    if (!allFinite({position.x, position.y, radius, amplitude}) || !GridAction::initWithDuration(duration, gridSize))
        return false;
    _position = position;
    _radius = radius;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1;
    return true;
}

Ripple3D* Ripple3D::clone() const { return create(_duration, _gridSize, _position, _radius, _waves, _amplitude); }

void Ripple3D::update(float t) {
    Grid3D* grid = vertexGrid();
    if (grid == nullptr) return;
    // The phase makes one full turn per wave over the run, so 3 waves reach 6 pi at t = 1.
    const float phase = t * kPi * static_cast<float>(_waves) * 2;
    forEachVertex(grid, _gridSize, [&](int, int, Vec3& v) {
        const float r = (_position - Vec2(v.x, v.y)).length();
        // With a radius of 0 or less no vertex passes, so the division below has a positive
        // divisor.
        if (!(r < _radius)) return;
        const float d = _radius - r;
        // The fade is squared: with radius 100, a vertex 50 away gets 0.25 of the amplitude, not
        // 0.5.
        float f = d / _radius;
        f = f * f;
        v.z += f * (std::sin(d * 0.1f + phase) * _amplitude * _amplitudeRate);
    });
}

}  // namespace stage
