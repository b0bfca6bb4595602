#pragma once

#include "stage/actions/GridAction.h"

namespace stage {

// Shakes every vertex by a random offset in [-range, range) on every update, from the C
// library's rand(). A range of 0 or less does not shake.
class Shaky3D : public Grid3DAction {
public:
    // Null when the grid size or duration is refused.
    static Shaky3D* create(float duration, const Size& gridSize, int range, bool shakeZ);

    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);

    Shaky3D* clone() const override;
    void update(float t) override;

protected:
    Shaky3D() = default;

    int _randrange = 0;
    bool _shakeZ = false;
};

}  // namespace stage
