/*
 * Slides the strips of a one-column grid sideways in step with t. startWithTarget has to run
 * first, since update multiplies the window width stored there.
 */
#include "stage/actions/SplitRows.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"
#include "stage/scene/Director.h"

#include <new>

namespace stage {

using namespace grideffect;

SplitRows* SplitRows::create(float duration, unsigned int rows) {
    auto* action = new (std::nothrow) SplitRows();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, rows));
}

bool SplitRows::initWithDuration(float duration, unsigned int rows) {
    _rows = rows;
    return GridAction::initWithDuration(duration, Size(1, static_cast<float>(rows)));
}

SplitRows* SplitRows::clone() const { return create(_duration, _rows); }

void SplitRows::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitRows::update(float t) {
    TiledGrid3D* grid = tileGrid();
    if (grid == nullptr) return;
    // True selects rows. For a window 960 pixels wide the shift is 480 at t = 0.5 and 960 at the
    // end.
    slideApart(grid, _gridSize, true, _winSize.width * t);
}

}  // namespace stage
