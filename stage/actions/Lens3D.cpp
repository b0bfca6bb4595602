/*
 * Adds a z offset to the grid vertices near a point, in a single pass that edits them in place.
 * The _dirty flag links the methods: initWithDuration and setPosition raise it, and update clears
 * it once a pass is complete, so repeated updates do not pile up offsets.
 */
#include "stage/actions/Lens3D.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <cmath>
#include <new>

namespace stage {

using namespace grideffect;

Lens3D* Lens3D::create(float duration, const Size& gridSize, const Vec2& position, float radius) {
    auto* action = new (std::nothrow) Lens3D();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, gridSize, position, radius));
}

bool Lens3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius) {
    if (!allFinite({position.x, position.y, radius}) || !GridAction::initWithDuration(duration, gridSize))
        return false;
    // setPosition ignores a position equal to the stored one, so a start value is put in first. A
    // requested (-1, -1) would still be skipped there, which the explicit _dirty = true below
    // covers.
    _position = Vec2(-1, -1);
    setPosition(position);
    _radius = radius;
    _lensEffect = 0.7f;
    _concave = false;
    _dirty = true;
    return true;
}

void Lens3D::setPosition(const Vec2& position) {
    if (position.equals(_position)) return;
    _position = position;
    _dirty = true;
}

Lens3D* Lens3D::clone() const { return create(_duration, _gridSize, _position, _radius); }

void Lens3D::update(float) {
    if (!_dirty) return;
    Grid3D* grid = vertexGrid();
    // Leaves before _dirty is cleared, so the pass stays pending until there is a grid.
    if (grid == nullptr) return;
    const float sign = _concave ? -1.0f : 1.0f;
    forEachVertex(grid, _gridSize, [&](int, int, Vec3& v) {
        Vec2 vect = _position - Vec2(v.x, v.y);
        const float r = vect.length();
        // With a radius of zero or less no vertex gets past this test, so the division below never
        // has a zero divisor.
        if (!(r < _radius)) return;
        float pre = (_radius - r) / _radius;
        if (pre == 0) pre = 0.001f;
        const float e = std::exp(std::log(pre) * _lensEffect);
        if (r > 0) {
            vect.normalize();
            // For radius 100, distance 50 and effect 0.7, pre is 0.5 and e about 0.616, so the
            // vector's length is about 61.6 and z changes by about 43.
            vect = vect * (_radius * e);
            v.z += sign * vect.length() * _lensEffect;
        }
    });
    _dirty = false;
}

}  // namespace stage
