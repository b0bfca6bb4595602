#pragma once

#include "stage/actions/GridAction.h"

#include <vector>

namespace stage {

// One tile of a shuffle: where it is now and where it goes, in cells.
struct Tile {
    Vec2 position;       // the current offset, rewritten by every update
    Vec2 startPosition;  // the tile's own cell
    Size delta;          // whole cells to the cell it travels to
};

// Moves every tile, in whole pixels, to the cell a shuffle gave it. The shuffle draws
// from the C library's rand(), reseeded with the seed at every start unless the seed is
// 0xFFFFFFFF.
class ShuffleTiles : public TiledGrid3DAction {
public:
    // Null when the grid size or duration is refused.
    static ShuffleTiles* create(float duration, const Size& gridSize, unsigned int seed);

    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);

    // Shuffles `array` in place: for k from length - 1 down to 0 it swaps element k with
    // element rand() mod (k + 1).
    void shuffle(unsigned int* array, unsigned int length);
    // The cells, across and up, from `pos` to the cell the shuffle put at pos.
    Size getDelta(const Size& pos) const;
    // Writes the tile at pos shifted by the tile's position times the cell size.
    void placeTile(const Vec2& pos, Tile* tile);

    ShuffleTiles* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ShuffleTiles() = default;

    unsigned int _seed = 0;
    unsigned int _tilesCount = 0;
    std::vector<unsigned int> _tilesOrder;
    std::vector<Tile> _tiles;  // one per cell, columns outer, rows inner
};

}  // namespace stage
