#include "stage/actions/FlipX3D.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <cmath>
#include <new>

namespace stage {

using namespace grideffect;

namespace {

// The flip's angle terms at time t: sin(pi t) and cos(pi t / 2).
void flipTerms(float t, float* mz, float* m) {
    const float angle = kPi * t;
    *mz = std::sin(angle);
    *m = std::cos(angle * 0.5f);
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
    float mz = 0, mx = 0;
    flipTerms(t, &mz, &mx);
    const Vec3 p11 = grid->getOriginalVertex(Vec2(1, 1));
    const Vec3 p00 = grid->getOriginalVertex(Vec2(0, 0));
    Vec2 a(0, 0), b(0, 1), c(1, 0), d(1, 1);
    float x = p11.x;
    if (!(p11.x > p00.x)) {  // mirrored
        a = Vec2(1, 0);
        b = Vec2(1, 1);
        c = Vec2(0, 0);
        d = Vec2(0, 1);
        x = p00.x;
    }
    const float dx = x - mx * x;
    const float dz = std::fabs(std::floor(mz * x * 0.25f));
    for (const Vec2& pos : {a, b}) {
        Vec3 v = grid->getOriginalVertex(pos);
        v.x = dx;
        v.z += dz;
        grid->setVertex(pos, v);
    }
    for (const Vec2& pos : {c, d}) {
        Vec3 v = grid->getOriginalVertex(pos);
        v.x -= dx;
        v.z -= dz;
        grid->setVertex(pos, v);
    }
}

FlipY3D* FlipY3D::create(float duration) {
    auto* action = new (std::nothrow) FlipY3D();
    return autoreleaseOrDelete(action, action && action->initWithSize(Size(1, 1), duration));
}

FlipY3D* FlipY3D::clone() const { return create(_duration); }

void FlipY3D::update(float t) {
    Grid3D* grid = vertexGrid();
    if (grid == nullptr) return;
    float mz = 0, my = 0;
    flipTerms(t, &mz, &my);
    const Vec3 p11 = grid->getOriginalVertex(Vec2(1, 1));
    const Vec3 p00 = grid->getOriginalVertex(Vec2(0, 0));
    Vec2 a(0, 0), b(0, 1), c(1, 0), d(1, 1);
    float y = p11.y;
    if (!(p11.y > p00.y)) {  // mirrored
        b = Vec2(0, 0);
        a = Vec2(0, 1);
        d = Vec2(1, 0);
        c = Vec2(1, 1);
        y = p00.y;
    }
    const float dy = y - my * y;
    const float dz = std::fabs(std::floor(mz * y * 0.25f));
    // Written a, b, c, d: a and c go up to dy and toward the viewer, b and d come down.
    const Vec2 order[4] = {a, b, c, d};
    for (int k = 0; k < 4; ++k) {
        Vec3 v = grid->getOriginalVertex(order[k]);
        if (k % 2 == 0) {
            v.y = dy;
            v.z += dz;
        } else {
            v.y -= dy;
            v.z -= dz;
        }
        grid->setVertex(order[k], v);
    }
}

}  // namespace stage
