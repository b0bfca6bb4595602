/*
 * Acts once, at start: it finds the target's active grid and raises that grid's reuse count by a
 * fixed number. Nothing is left for later updates, and reversing gives the same action again.
 */
#include "stage/actions/ReuseGrid.h"

#include "stage/actions/ActionSupport.h"
#include "stage/renderer/GridBase.h"
#include "stage/scene/NodeGrid.h"

#include <climits>
#include <new>

namespace stage {

ReuseGrid* ReuseGrid::create(int times) {
    auto* action = new (std::nothrow) ReuseGrid();
    return autoreleaseOrDelete(action, action && action->initWithTimes(times));
}

bool ReuseGrid::initWithTimes(int times) {
    _times = times;
    return true;
}

void ReuseGrid::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    GridBase* grid = _gridNodeTarget ? _gridNodeTarget->getGrid() : nullptr;
    if (grid == nullptr || !grid->isActive()) return;
    // The count saturates instead of wrapping.
    const long long sum = static_cast<long long>(grid->getReuseGrid()) + _times;
    // The sum is formed in long long so that it cannot overflow before it is clamped: INT_MAX - 1
    // plus 5 stores INT_MAX.
    grid->setReuseGrid(static_cast<int>(sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : sum));
}

ReuseGrid* ReuseGrid::clone() const { return create(_times); }

ReuseGrid* ReuseGrid::reverse() const { return clone(); }

}  // namespace stage
