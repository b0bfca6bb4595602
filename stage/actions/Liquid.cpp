/*
 * Shifts grid vertices in x and y by sines that share one time-driven phase. The amplitude and its
 * rate are read afresh on each update, so a change made through their setters shows from the next
 * one. A clone goes back through create with the stored values.
 */
#include "stage/actions/Liquid.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <cmath>
#include <new>

namespace stage {

using namespace grideffect;

Liquid* Liquid::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    auto* action = new (std::nothrow) Liquid();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, gridSize, waves, amplitude));
}

bool Liquid::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    if (!allFinite({amplitude}) || !GridAction::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1;
    return true;
}

Liquid* Liquid::clone() const { return create(_duration, _gridSize, _waves, _amplitude); }

void Liquid::update(float t) {
    Grid3D* grid = vertexGrid();
    if (grid == nullptr) return;
    // A full run advances the phase by _waves whole turns: with 2 waves, t = 0.25 gives half of
    // the run's first two turns, a phase of pi.
    const float phase = t * kPi * static_cast<float>(_waves) * 2;
    // From (1, 1) while below (w, h): the inner vertices only.
    forEachVertex(
        grid, _gridSize,
        [&](int, int, Vec3& v) {
            // The vertex's own coordinate adds 0.01 radian per unit, so vertices 100 units apart
            // in x are one radian out of step.
            v.x += std::sin(phase + v.x * 0.01f) * _amplitude * _amplitudeRate;
            v.y += std::sin(phase + v.y * 0.01f) * _amplitude * _amplitudeRate;
        },
        1);
}

}  // namespace stage
