/*
 * Moves the tiles of a grid along z in two opposed groups. clone and create both go through
 * initWithDuration, which refuses bad input before it stores anything; update then works out one
 * offset for each group and adds it to the four corners of a tile, so the tile stays as flat as it
 * was.
 */
#include "stage/actions/JumpTiles3D.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <cmath>
#include <new>

namespace stage {

using namespace grideffect;

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, unsigned int jumps, float amplitude) {
    auto* action = new (std::nothrow) JumpTiles3D();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, gridSize, jumps, amplitude));
}

bool JumpTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int jumps, float amplitude) {
    if (!allFinite({amplitude}) || !GridAction::initWithDuration(duration, gridSize)) return false;
    _jumps = jumps;
    _amplitude = amplitude;
    _amplitudeRate = 1;
    return true;
}

JumpTiles3D* JumpTiles3D::clone() const { return create(_duration, _gridSize, _jumps, _amplitude); }

void JumpTiles3D::update(float t) {
    TiledGrid3D* grid = tileGrid();
    if (grid == nullptr) return;
    const float jumps = static_cast<float>(_jumps);
    const float s1 = std::sin(t * kPi * jumps * 2) * _amplitude * _amplitudeRate;
    // The added half turn makes s2 the negative of s1, up to rounding. With 1 jump, amplitude 10
    // and rate 1, t = 0.25 gives s1 = 10 and s2 = -10.
    const float s2 = std::sin((jumps * t * 2 + 1) * kPi) * _amplitude * _amplitudeRate;
    forEachTile(grid, _gridSize, [&](int i, int j, Quad3& quad) {
        // Two tiles that share an edge differ by one in i + j, so they take opposite offsets.
        const float lift = (i + j) % 2 == 0 ? s1 : s2;
        quad.bl.z += lift;
        quad.br.z += lift;
        quad.tl.z += lift;
        quad.tr.z += lift;
    });
}

}  // namespace stage
