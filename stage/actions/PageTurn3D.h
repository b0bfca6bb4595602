#pragma once

#include "stage/actions/GridAction.h"

namespace stage {

// Turns the picture like a page lifted at its bottom right corner: the grid is wrapped
// round a cone whose apex sinks below the page and whose opening closes as time runs.
class PageTurn3D : public Grid3DAction {
public:
    // Null when the grid size or duration is refused.
    static PageTurn3D* create(float duration, const Size& gridSize);

    PageTurn3D* clone() const override;
    // Times outside [0, 1] (from an easing that overshoots) count as the nearer end. At 1
    // the cone has closed: every vertex lies at its fully turned place, x = 0, the height
    // the cone's slant reaches, z = 0.5.
    void update(float t) override;

protected:
    PageTurn3D() = default;
};

}  // namespace stage
