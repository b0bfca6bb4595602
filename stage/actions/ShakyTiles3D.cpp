/*
 * Jitters a tiled grid on every update, ignoring the time passed in. Each tile's quad is handed to
 * the shared shake helper, and an update without a tile grid does nothing.
 */
#include "stage/actions/ShakyTiles3D.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <new>

namespace stage {

using namespace grideffect;

ShakyTiles3D* ShakyTiles3D::create(float duration, const Size& gridSize, int range, bool shakeZ) {
    auto* action = new (std::nothrow) ShakyTiles3D();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, gridSize, range, shakeZ));
}

bool ShakyTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
}

// The copy carries only the parameters; the offsets are drawn anew in its own updates.
ShakyTiles3D* ShakyTiles3D::clone() const { return create(_duration, _gridSize, _randrange, _shakeZ); }

void ShakyTiles3D::update(float) {
    TiledGrid3D* grid = tileGrid();
    if (grid == nullptr) return;
    forEachTile(grid, _gridSize, [&](int, int, Quad3& quad) { shakeTile(quad, _randrange, _shakeZ); });
}

}  // namespace stage
