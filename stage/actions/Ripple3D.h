#pragma once

#include "stage/actions/GridAction.h"

namespace stage {

// Rings of waves spreading from a point: vertices within the radius are lifted toward
// the viewer, less the farther they lie from the point.
class Ripple3D : public Grid3DAction {
public:
    // Position and radius in grid pixels. Null when the grid size or duration is refused or
    // a number is not finite.
    static Ripple3D* create(float duration, const Size& gridSize, const Vec2& position, float radius,
                            unsigned int waves, float amplitude);

    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                          unsigned int waves, float amplitude);

    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() const { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) { _amplitudeRate = amplitudeRate; }

    // Same parameters; amplitude rate 1.
    Ripple3D* clone() const override;
    void update(float t) override;

protected:
    Ripple3D() = default;

    Vec2 _position;
    float _radius = 0;
    unsigned int _waves = 0;
    float _amplitude = 0;
    float _amplitudeRate = 1;
};

}  // namespace stage
