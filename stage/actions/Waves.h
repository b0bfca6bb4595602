#pragma once

#include "stage/actions/GridAction.h"

namespace stage {

// Sways the vertices sideways (vertical waves, by their height) and up and down
// (horizontal waves, by their new x).
class Waves : public Grid3DAction {
public:
    // Null when the grid size or duration is refused or the amplitude is not finite.
    static Waves* create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                         bool vertical);

    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                          bool horizontal, bool vertical);

    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() const { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) { _amplitudeRate = amplitudeRate; }

    // Same parameters; amplitude rate 1.
    Waves* clone() const override;
    void update(float t) override;

protected:
    Waves() = default;

    unsigned int _waves = 0;
    float _amplitude = 0;
    float _amplitudeRate = 1;
    bool _vertical = false;
    bool _horizontal = false;
};

}  // namespace stage
