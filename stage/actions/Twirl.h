#pragma once

#include "stage/actions/GridAction.h"

namespace stage {

// Swirls the picture about a point: each vertex turns by an angle that grows with its
// distance, in cells, from the centre of the grid and swings with time.
class Twirl : public Grid3DAction {
public:
    // Position in grid pixels. Null when the grid size or duration is refused or a number
    // is not finite.
    static Twirl* create(float duration, const Size& gridSize, Vec2 position, unsigned int twirls, float amplitude);

    bool initWithDuration(float duration, const Size& gridSize, Vec2 position, unsigned int twirls, float amplitude);

    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() const { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) { _amplitudeRate = amplitudeRate; }

    // Same parameters; amplitude rate 1.
    Twirl* clone() const override;
    void update(float t) override;

protected:
    Twirl() = default;

    Vec2 _position;
    unsigned int _twirls = 0;
    float _amplitude = 0;
    float _amplitudeRate = 1;
};

}  // namespace stage
