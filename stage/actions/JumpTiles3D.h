#pragma once

#include "stage/actions/GridAction.h"

namespace stage {

// Makes the tiles jump toward the viewer and back, neighbours out of step like the squares
// of a chessboard.
class JumpTiles3D : public TiledGrid3DAction {
public:
    // Null when the grid size or duration is refused or the amplitude is not finite.
    static JumpTiles3D* create(float duration, const Size& gridSize, unsigned int jumps, float amplitude);

    bool initWithDuration(float duration, const Size& gridSize, unsigned int jumps, float amplitude);

    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() const { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) { _amplitudeRate = amplitudeRate; }

    // Same parameters; amplitude rate 1.
    JumpTiles3D* clone() const override;
    void update(float t) override;

protected:
    JumpTiles3D() = default;

    unsigned int _jumps = 0;
    float _amplitude = 0;
    float _amplitudeRate = 1;
};

}  // namespace stage
