#pragma once

#include "stage/actions/GridAction.h"

#include <vector>

namespace stage {

// Turns the tiles off one by one in a shuffled order, all off at the end. The shuffle
// draws from the C library's rand(), reseeded with the seed at every start unless the
// seed is 0xFFFFFFFF, so one seed gives one order.
class TurnOffTiles : public TiledGrid3DAction {
public:
    // Seed 0. Null when the grid size or duration is refused.
    static TurnOffTiles* create(float duration, const Size& gridSize);
    static TurnOffTiles* create(float duration, const Size& gridSize, unsigned int seed);

    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);

    // The shuffle of ShuffleTiles.
    void shuffle(unsigned int* array, unsigned int length);
    using TiledGrid3DAction::turnOffTile;
    using TiledGrid3DAction::turnOnTile;

    TurnOffTiles* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    TurnOffTiles() = default;

    unsigned int _seed = 0;
    unsigned int _tilesCount = 0;
    std::vector<unsigned int> _tilesOrder;
};

}  // namespace stage
