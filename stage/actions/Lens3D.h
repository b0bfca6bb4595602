#pragma once

#include "stage/actions/GridAction.h"

namespace stage {

// A lens over a point: vertices within the radius are lifted (or, concave, sunk) by an
// amount that grows toward the point. Time plays no part: the lens is worked out on the
// first update and again only after the position changes.
class Lens3D : public Grid3DAction {
public:
    // Position and radius in grid pixels; lens effect 0.7, convex. Null when the grid size
    // or duration is refused or a number is not finite.
    static Lens3D* create(float duration, const Size& gridSize, const Vec2& position, float radius);

    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius);

    const Vec2& getPosition() const { return _position; }
    // Marks the lens for recomputation only when the position really changes.
    void setPosition(const Vec2& position);
    float getLensEffect() const { return _lensEffect; }
    // Takes effect at the next change of position.
    void setLensEffect(float lensEffect) { _lensEffect = lensEffect; }
    // Takes effect at the next change of position.
    void setConcave(bool concave) { _concave = concave; }

    // Same parameters; lens effect 0.7, convex.
    Lens3D* clone() const override;
    void update(float t) override;

protected:
    Lens3D() = default;

    Vec2 _position;
    float _radius = 0;
    float _lensEffect = 0.7f;
    bool _concave = false;
    bool _dirty = true;
};

}  // namespace stage
