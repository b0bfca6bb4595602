#pragma once

#include "stage/actions/GridAction.h"

namespace stage {

// Shakes the corners of every tile by random offsets in [-range, range) on every update,
// from the C library's rand(). A range of 0 or less does not shake.
class ShakyTiles3D : public TiledGrid3DAction {
public:
    // Null when the grid size or duration is refused.
    static ShakyTiles3D* create(float duration, const Size& gridSize, int range, bool shakeZ);

    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);

    ShakyTiles3D* clone() const override;
    void update(float t) override;

protected:
    ShakyTiles3D() = default;

    int _randrange = 0;
    bool _shakeZ = false;
};

}  // namespace stage
