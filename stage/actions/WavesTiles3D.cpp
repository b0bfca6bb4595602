/*
 * Moves whole tiles back and forth in depth on a sine wave. Progress sets the common phase and a
 * tile's place in the grid its offset.
 */
#include "stage/actions/WavesTiles3D.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <cmath>
#include <new>

namespace stage {

using namespace grideffect;

WavesTiles3D* WavesTiles3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    auto* action = new (std::nothrow) WavesTiles3D();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, gridSize, waves, amplitude));
}

bool WavesTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    if (!allFinite({amplitude}) || !GridAction::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1;
    return true;
}

WavesTiles3D* WavesTiles3D::clone() const { return create(_duration, _gridSize, _waves, _amplitude); }

void WavesTiles3D::update(float t) {
    TiledGrid3D* grid = tileGrid();
    if (grid == nullptr) return;
    const float phase = t * kPi * static_cast<float>(_waves) * 2;
    forEachTile(grid, _gridSize, [&](int, int, Quad3& quad) {
        // One sample at the bottom left corner serves all four corners, so a tile stays flat and
        // steps apart from its neighbours. Tiles 20 units apart differ by 0.2 radians. The height
        // replaces z rather than adding to it.
        const float z = std::sin(phase + (quad.bl.y + quad.bl.x) * 0.01f) * _amplitude * _amplitudeRate;
        quad.bl.z = quad.br.z = quad.tl.z = quad.tr.z = z;
    });
}

}  // namespace stage
