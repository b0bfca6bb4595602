/*
 * Ripples a vertex grid in depth, leaving x and y alone. Each update derives one phase from
 * progress and adds a sine of it to every vertex's z.
 */
#include "stage/actions/Waves3D.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <cmath>
#include <new>

namespace stage {

using namespace grideffect;

Waves3D* Waves3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    auto* action = new (std::nothrow) Waves3D();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, gridSize, waves, amplitude));
}

bool Waves3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    if (!allFinite({amplitude}) || !GridAction::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1;
    return true;
}

Waves3D* Waves3D::clone() const { return create(_duration, _gridSize, _waves, _amplitude); }

void Waves3D::update(float t) {
    Grid3D* grid = vertexGrid();
    if (grid == nullptr) return;
    const float phase = t * kPi * static_cast<float>(_waves) * 2;
    forEachVertex(grid, _gridSize, [&](int, int, Vec3& v) {
        // Using x + y makes the crests run diagonally, as vertices with equal sums move together.
        // The amplitude rate scales the height without touching the stored amplitude.
        v.z += std::sin(phase + (v.y + v.x) * 0.01f) * _amplitude * _amplitudeRate;
    });
}

}  // namespace stage
