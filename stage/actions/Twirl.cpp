/*
 * Swirls a vertex grid by rotating each vertex about the set position. The angle is the product of
 * amplitude, distance from the grid's middle and a swing that follows progress.
 */
#include "stage/actions/Twirl.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <cmath>
#include <new>

namespace stage {

using namespace grideffect;

Twirl* Twirl::create(float duration, const Size& gridSize, Vec2 position, unsigned int twirls, float amplitude) {
    auto* action = new (std::nothrow) Twirl();
    return autoreleaseOrDelete(action,
                               action && action->initWithDuration(duration, gridSize, position, twirls, amplitude));
}

bool Twirl::initWithDuration(float duration, const Size& gridSize, Vec2 position, unsigned int twirls,
                             float amplitude) {
    // The fields are set only after both checks pass.
    if (!allFinite({position.x, position.y, amplitude}) || !GridAction::initWithDuration(duration, gridSize))
        return false;
    _position = position;
    _twirls = twirls;
    _amplitude = amplitude;
    _amplitudeRate = 1;
    return true;
}

Twirl* Twirl::clone() const { return create(_duration, _gridSize, _position, _twirls, _amplitude); }

void Twirl::update(float t) {
    Grid3D* grid = vertexGrid();
    if (grid == nullptr) return;
    const Vec2 c = _position;
    // cos(x + pi/2) is -sin(x), so the swing is 0 at both ends and the grid starts and finishes
    // unturned. One twirl peaks at t = 0.25 and 0.75, in opposite directions.
    const float swing = std::cos(t * kPi * static_cast<float>(_twirls) * 2 + kHalfPi);
    const float amp = _amplitude * 0.1f * _amplitudeRate;
    forEachVertex(grid, _gridSize, [&](int i, int j, Vec3& v) {
        // Measured in cells from the middle, so moving the position changes the pivot but not the
        // angles.
        const Vec2 avg(static_cast<float>(i) - _gridSize.width * 0.5f,
                       static_cast<float>(j) - _gridSize.height * 0.5f);
        const float r = avg.length();
        const float a = amp * (r * swing);
        const float dx = v.x - c.x;
        const float dy = v.y - c.y;
        const float sinA = std::sin(a);
        const float cosA = std::cos(a);
        // dx and dy were taken beforehand, so writing x does not disturb y.
        v.x = c.x + (sinA * dy + cosA * dx);
        v.y = c.y + (cosA * dy - sinA * dx);
    });
}

}  // namespace stage
