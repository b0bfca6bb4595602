#pragma once

#include "stage/actions/GridAction.h"

namespace stage {

// Shakes the corners of every tile once, on the first update, by random offsets in
// [-range, range) from the C library's rand(); the shattered picture then stays. The
// object shatters once in its life: run again (in a repeat) it leaves the grid alone. A
// range of 0 or less does not shake.
class ShatteredTiles3D : public TiledGrid3DAction {
public:
    // Null when the grid size or duration is refused.
    static ShatteredTiles3D* create(float duration, const Size& gridSize, int range, bool shatterZ);

    bool initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ);

    // Same parameters, not yet shattered.
    ShatteredTiles3D* clone() const override;
    void update(float t) override;

protected:
    ShatteredTiles3D() = default;

    int _randrange = 0;
    bool _once = false;
    bool _shatterZ = false;
};

}  // namespace stage
