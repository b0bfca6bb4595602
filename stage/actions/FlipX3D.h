#pragma once

#include "stage/actions/GridAction.h"

namespace stage {

// Turns the picture over about its vertical middle on a 1 x 1 grid, as a card is turned.
class FlipX3D : public Grid3DAction {
public:
    // Null when the duration is refused.
    static FlipX3D* create(float duration);

    // Refused (false) for any grid size but 1 x 1.
    virtual bool initWithSize(const Size& gridSize, float duration);

    FlipX3D* clone() const override;
    void update(float t) override;

protected:
    FlipX3D() = default;
};

// Turns the picture over about its horizontal middle on a 1 x 1 grid.
class FlipY3D : public FlipX3D {
public:
    // Null when the duration is refused.
    static FlipY3D* create(float duration);

    FlipY3D* clone() const override;
    void update(float t) override;

protected:
    FlipY3D() = default;
};

}  // namespace stage
