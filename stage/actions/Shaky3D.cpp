/*
 * Jitters the vertices of a grid on every update, whatever the time passed in, and does nothing
 * while there is no vertex grid. Setup can fail only through the base class, before the range and
 * flag are stored.
 */
#include "stage/actions/Shaky3D.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <new>

namespace stage {

using namespace grideffect;

Shaky3D* Shaky3D::create(float duration, const Size& gridSize, int range, bool shakeZ) {
    auto* action = new (std::nothrow) Shaky3D();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, gridSize, range, shakeZ));
}

bool Shaky3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
}

Shaky3D* Shaky3D::clone() const { return create(_duration, _gridSize, _randrange, _shakeZ); }

void Shaky3D::update(float) {
    Grid3D* grid = vertexGrid();
    if (grid == nullptr) return;
    forEachVertex(grid, _gridSize, [&](int, int, Vec3& v) {
        v.x += shakeOffset(_randrange);
        v.y += shakeOffset(_randrange);
        // Each axis draws its own offset, so the axes move independently; without the flag, z is
        // left untouched and no offset is drawn for it.
        if (_shakeZ) v.z += shakeOffset(_randrange);
    });
}

}  // namespace stage
