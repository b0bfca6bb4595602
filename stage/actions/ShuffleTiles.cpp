/*
 * Moves each tile of a grid from its own cell to a cell chosen by a shuffled order. Start builds
 * that order from the seed, then records for each cell the distance to its destination; each
 * update scales the distances by t and writes the displaced tiles. The tile list and the order are
 * both laid out column by column, and the loops in start and update must keep that same sequence.
 */
#include "stage/actions/ShuffleTiles.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <cstdlib>
#include <new>

namespace stage {

using namespace grideffect;

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, unsigned int seed) {
    auto* action = new (std::nothrow) ShuffleTiles();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, gridSize, seed));
}

bool ShuffleTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _seed = seed;
    return true;
}

ShuffleTiles* ShuffleTiles::clone() const { return create(_duration, _gridSize, _seed); }

void ShuffleTiles::shuffle(unsigned int* array, unsigned int length) { shuffleOrder(array, length); }

Size ShuffleTiles::getDelta(const Size& pos) const {
    const auto rows = static_cast<unsigned int>(_gridSize.height);
    // In a grid 4 wide and 3 high, cell (1, 2) has index 1 * 3 + 2 = 5. If the order holds 10
    // there, the destination is column 10 / 3 = 3, row 10 % 3 = 1, and the delta is (2, -1).
    const auto idx = static_cast<unsigned int>(pos.width * _gridSize.height + pos.height);
    if (idx >= _tilesOrder.size() || rows == 0) return Size(0, 0);
    const unsigned int v = _tilesOrder[idx];
    const unsigned int x = v / rows;
    const unsigned int y = v % rows;
    return Size(static_cast<float>(static_cast<int>(static_cast<float>(x) - pos.width)),
                static_cast<float>(static_cast<int>(static_cast<float>(y) - pos.height)));
}

void ShuffleTiles::placeTile(const Vec2& pos, Tile* tile) {
    TiledGrid3D* grid = tileGrid();
    if (grid == nullptr || tile == nullptr) return;
    // Working from the original tile keeps the offsets of successive updates from adding up.
    Quad3 quad = grid->getOriginalTile(pos);
    const Vec2 step = grid->getStep();
    // Whole pixels: truncated toward zero.
    const auto ox = static_cast<float>(static_cast<int>(tile->position.x * step.x));
    const auto oy = static_cast<float>(static_cast<int>(tile->position.y * step.y));
    for (Vec3* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
        corner->x += ox;
        corner->y += oy;
    }
    grid->setTile(pos, quad);
}

void ShuffleTiles::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _tilesCount = seededCellOrder(_seed, _gridSize, &_tilesOrder);
    // The order must be filled and shuffled before the loop below, since getDelta reads it.
    shuffle(_tilesOrder.data(), _tilesCount);
    _tiles.clear();
    _tiles.reserve(_tilesCount);
    for (int i = 0; static_cast<float>(i) < _gridSize.width; ++i) {
        for (int j = 0; static_cast<float>(j) < _gridSize.height; ++j) {
            const Vec2 cell(static_cast<float>(i), static_cast<float>(j));
            _tiles.push_back(Tile{cell, cell, getDelta(Size(cell.x, cell.y))});
        }
    }
}

void ShuffleTiles::update(float t) {
    if (tileGrid() == nullptr) return;
    size_t k = 0;
    for (int i = 0; static_cast<float>(i) < _gridSize.width; ++i) {
        // The bound on k keeps the loop inside the list, which is empty until the action has been
        // started.
        for (int j = 0; static_cast<float>(j) < _gridSize.height && k < _tiles.size(); ++j, ++k) {
            Tile& tile = _tiles[k];
            // The delta is in cells, and placeTile turns it into pixels: a delta of 2 at t = 0.25
            // is half a cell.
            tile.position = Vec2(tile.delta.width, tile.delta.height) * t;
            placeTile(Vec2(static_cast<float>(i), static_cast<float>(j)), &tile);
        }
    }
}

}  // namespace stage
