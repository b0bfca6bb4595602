/*
 * Displaces the tiles of a grid a single time and then leaves them alone. A flag, cleared by
 * initialisation and not by starting, makes later updates return at once.
 */
#include "stage/actions/ShatteredTiles3D.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <new>

namespace stage {

using namespace grideffect;

ShatteredTiles3D* ShatteredTiles3D::create(float duration, const Size& gridSize, int range, bool shatterZ) {
    auto* action = new (std::nothrow) ShatteredTiles3D();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, gridSize, range, shatterZ));
}

bool ShatteredTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _randrange = range;
    _shatterZ = shatterZ;
    _once = false;
    return true;
}

ShatteredTiles3D* ShatteredTiles3D::clone() const { return create(_duration, _gridSize, _randrange, _shatterZ); }

void ShatteredTiles3D::update(float) {
    if (_once) return;
    TiledGrid3D* grid = tileGrid();
    if (grid == nullptr) return;
    forEachTile(grid, _gridSize, [&](int, int, Quad3& quad) { shakeTile(quad, _randrange, _shatterZ); });
    // Set only after the tiles were shaken: an update that finds no tile grid does not use up the
    // one run.
    _once = true;
}

}  // namespace stage
