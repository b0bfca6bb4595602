#include "stage/actions/PageTurn3D.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <cmath>
#include <new>

namespace stage {

using namespace grideffect;

PageTurn3D* PageTurn3D::create(float duration, const Size& gridSize) {
    auto* action = new (std::nothrow) PageTurn3D();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, gridSize));
}

PageTurn3D* PageTurn3D::clone() const { return create(_duration, _gridSize); }

void PageTurn3D::update(float time) {
    Grid3D* grid = vertexGrid();
    if (grid == nullptr) return;
    const float t = time > 0 ? (time < 1 ? time : 1.0f) : 0.0f;
    const float tt = t - 0.25f > 0 ? t - 0.25f : 0.0f;
    const float ay = tt * tt * -500.0f + -100.0f;  // the apex, below the page
    const float theta = std::sqrt(t) * -kHalfPi + kHalfPi;
    const float sinTheta = std::sin(theta);
    const float cosTheta = std::cos(theta);

    forEachVertex(grid, _gridSize, [&](int, int, Vec3& p) {
        const float dy = p.y - ay;
        const float R = std::sqrt(p.x * p.x + dy * dy);
        // The closed cone (sin theta 0) and a vertex on the apex leave no angle to work
        // with: both are the limit of the wrap, pinned at the page's left edge.
        if (sinTheta == 0 || R == 0) {
            p = Vec3(0, ay + R, 0.5f);
            return;
        }
        const float r = sinTheta * R;
        // Rounding may push the ratio a hair past 1.
        float ratio = p.x / R;
        ratio = ratio > 1 ? 1.0f : (ratio < -1 ? -1.0f : ratio);
        const float alpha = std::asin(ratio);
        const float beta = alpha / sinTheta;
        const float cosBeta = std::cos(beta);
        p.x = static_cast<double>(beta) <= 3.141592653589793 ? r * std::sin(beta) : 0.0f;
        p.y = (ay + R) - sinTheta * (r * (1 - cosBeta));
        p.z = cosTheta * (r * (1 - cosBeta)) / 7;
        if (p.z < 0.5f) p.z = 0.5f;
    });
}

}  // namespace stage
