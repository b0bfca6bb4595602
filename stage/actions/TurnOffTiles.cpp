/*
 * Switches tiles off in a shuffled order as progress grows. Starting the action builds and
 * shuffles the order once; each update turns progress into a count and sets every tile on or off
 * by its place in that order. Since no update relies on the one before, progress may also run
 * backwards and bring tiles back.
 */
#include "stage/actions/TurnOffTiles.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <cstdlib>
#include <new>

namespace stage {

using namespace grideffect;

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize) { return create(duration, gridSize, 0); }

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, unsigned int seed) {
    auto* action = new (std::nothrow) TurnOffTiles();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, gridSize, seed));
}

bool TurnOffTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _seed = seed;
    return true;
}

TurnOffTiles* TurnOffTiles::clone() const { return create(_duration, _gridSize, _seed); }

void TurnOffTiles::shuffle(unsigned int* array, unsigned int length) { shuffleOrder(array, length); }

void TurnOffTiles::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _tilesCount = seededCellOrder(_seed, _gridSize, &_tilesOrder);
    shuffle(_tilesOrder.data(), _tilesCount);
}

void TurnOffTiles::update(float t) {
    // Before a start the count is 0, so an early update does nothing.
    if (_tilesCount == 0 || _tilesOrder.size() < _tilesCount || tileGrid() == nullptr) return;
    // Times outside [0, 1] (an overshooting easing) count as the nearer end.
    const float off = static_cast<float>(_tilesCount) * t;
    // With 192 tiles, t = 0.5 gives 96 off. Comparing before the cast keeps negative and oversized
    // values out of it, and NaN gives 0.
    const unsigned int l = off > 0 ? (off < static_cast<float>(_tilesCount) ? static_cast<unsigned int>(off)
                                                                          : _tilesCount)
                                   : 0;
    const auto rows = static_cast<unsigned int>(_gridSize.height);
    for (unsigned int k = 0; k < _tilesCount; ++k) {
        const unsigned int v = _tilesOrder[k];
        // Cells are numbered down the columns: with 12 rows, v = 30 is column 2, row 6.
        const auto column = static_cast<unsigned int>(static_cast<float>(v) / _gridSize.height);
        const Vec2 pos(static_cast<float>(column), static_cast<float>(v % rows));
        if (k < l)
            turnOffTile(pos);
        else
            turnOnTile(pos);
    }
}

}  // namespace stage
