/*
 * Displaces grid vertices with travelling sine waves, along x, y or both as the two flags choose.
 * Progress sets a phase shared by all vertices, and each vertex's own coordinate offsets it.
 */
#include "stage/actions/Waves.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <cmath>
#include <new>

namespace stage {

using namespace grideffect;

Waves* Waves::create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                     bool vertical) {
    auto* action = new (std::nothrow) Waves();
    return autoreleaseOrDelete(
        action, action && action->initWithDuration(duration, gridSize, waves, amplitude, horizontal, vertical));
}

bool Waves::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                             bool horizontal, bool vertical) {
    if (!allFinite({amplitude}) || !GridAction::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1;
    _horizontal = horizontal;
    _vertical = vertical;
    return true;
}

Waves* Waves::clone() const { return create(_duration, _gridSize, _waves, _amplitude, _horizontal, _vertical); }

void Waves::update(float t) {
    Grid3D* grid = vertexGrid();
    if (grid == nullptr) return;
    // Each wave is one full turn of 2 pi, so the shape at t = 1 matches that at t = 0, though it
    // need not be flat.
    const float phase = t * kPi * static_cast<float>(_waves) * 2;
    forEachVertex(grid, _gridSize, [&](int, int, Vec3& v) {
        // At 0.01 radians per unit, one crest follows another about 628 units on. This line must
        // come first, because the next reads the shifted x.
        if (_vertical) v.x += std::sin(phase + v.y * 0.01f) * _amplitude * _amplitudeRate;
        if (_horizontal) v.y += std::sin(phase + v.x * 0.01f) * _amplitude * _amplitudeRate;
    });
}

}  // namespace stage
