#pragma once

#include "stage/actions/GridAction.h"

namespace stage {

// Ripples the inner vertices sideways and up and down like the surface of a liquid; the
// border vertices stay in place.
class Liquid : public Grid3DAction {
public:
    // Null when the grid size or duration is refused or the amplitude is not finite.
    static Liquid* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() const { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) { _amplitudeRate = amplitudeRate; }

    // Same parameters; amplitude rate 1.
    Liquid* clone() const override;
    void update(float t) override;

protected:
    Liquid() = default;

    unsigned int _waves = 0;
    float _amplitude = 0;
    float _amplitudeRate = 1;
};

}  // namespace stage
