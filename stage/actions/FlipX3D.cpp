#include "stage/actions/FlipX3D.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <cmath>
#include <new>

namespace stage {

using namespace grideffect;

namespace {

// Turns the 1 x 1 sheet about its middle along `axis` (0: x, 1: y) at time t. The four
// corners, named a, b, c, d, are `normal` while vertex (1, 1) lies beyond vertex (0, 0)
// on that axis, else `mirrored`; the `raised` ones take the coordinate d and come dz
// toward the viewer, the others go back by d and dz away. Written in the order a, b, c, d.
void turnSheet(Grid3D* grid, float t, int axis, const Vec2 (&normal)[4], const Vec2 (&mirrored)[4],
               const bool (&raised)[4]) {
    const float angle = kPi * t;
    const float mz = std::sin(angle);
    const float m = std::cos(angle * 0.5f);
    const Vec3 p11 = grid->getOriginalVertex(Vec2(1, 1));
    const Vec3 p00 = grid->getOriginalVertex(Vec2(0, 0));
    const float upper = axis == 0 ? p11.x : p11.y;
    const float lower = axis == 0 ? p00.x : p00.y;
    const bool isNormal = upper > lower;
    const Vec2(&corners)[4] = isNormal ? normal : mirrored;
    const float edge = isNormal ? upper : lower;
    const float d = edge - m * edge;
    const float dz = std::fabs(std::floor(mz * edge * 0.25f));
    for (int k = 0; k < 4; ++k) {
        Vec3 v = grid->getOriginalVertex(corners[k]);
        float& coordinate = axis == 0 ? v.x : v.y;
        if (raised[k]) {
            coordinate = d;
            v.z += dz;
        } else {
            coordinate -= d;
            v.z -= dz;
        }
        grid->setVertex(corners[k], v);
    }
}

}  // namespace

FlipX3D* FlipX3D::create(float duration) {
    auto* action = new (std::nothrow) FlipX3D();
    return autoreleaseOrDelete(action, action && action->initWithSize(Size(1, 1), duration));
}

bool FlipX3D::initWithSize(const Size& gridSize, float duration) {
    if (gridSize.width != 1 || gridSize.height != 1) return false;
    return GridAction::initWithDuration(duration, gridSize);
}

FlipX3D* FlipX3D::clone() const { return create(_duration); }

void FlipX3D::update(float t) {
    Grid3D* grid = vertexGrid();
    if (grid == nullptr) return;
    static const Vec2 normal[4] = {Vec2(0, 0), Vec2(0, 1), Vec2(1, 0), Vec2(1, 1)};
    static const Vec2 mirrored[4] = {Vec2(1, 0), Vec2(1, 1), Vec2(0, 0), Vec2(0, 1)};
    static const bool raised[4] = {true, true, false, false};
    turnSheet(grid, t, 0, normal, mirrored, raised);
}

FlipY3D* FlipY3D::create(float duration) {
    auto* action = new (std::nothrow) FlipY3D();
    return autoreleaseOrDelete(action, action && action->initWithSize(Size(1, 1), duration));
}

FlipY3D* FlipY3D::clone() const { return create(_duration); }

void FlipY3D::update(float t) {
    Grid3D* grid = vertexGrid();
    if (grid == nullptr) return;
    static const Vec2 normal[4] = {Vec2(0, 0), Vec2(0, 1), Vec2(1, 0), Vec2(1, 1)};
    static const Vec2 mirrored[4] = {Vec2(0, 1), Vec2(0, 0), Vec2(1, 1), Vec2(1, 0)};
    static const bool raised[4] = {true, false, true, false};
    turnSheet(grid, t, 1, normal, mirrored, raised);
}

}  // namespace stage
