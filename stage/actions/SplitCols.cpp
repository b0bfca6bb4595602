/*
 * Slides the strips of a one-row grid vertically apart, working out the shift afresh from t at
 * each update. The window height is read once at start and used until the next start.
 */
#include "stage/actions/SplitCols.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"
#include "stage/scene/Director.h"

#include <new>

namespace stage {

using namespace grideffect;

SplitCols* SplitCols::create(float duration, unsigned int columns) {
    auto* action = new (std::nothrow) SplitCols();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, columns));
}

bool SplitCols::initWithDuration(float duration, unsigned int columns) {
    _columns = columns;
    return GridAction::initWithDuration(duration, Size(static_cast<float>(columns), 1));
}

SplitCols* SplitCols::clone() const { return create(_duration, _columns); }

void SplitCols::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitCols::update(float t) {
    TiledGrid3D* grid = tileGrid();
    if (grid == nullptr) return;
    // False selects columns. With a window 640 pixels high, t = 0.25 gives a shift of 160.
    slideApart(grid, _gridSize, false, _winSize.height * t);
}

}  // namespace stage
