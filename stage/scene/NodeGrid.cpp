/*
 * Draws a subtree through a grid effect by bracketing its render commands with two callbacks. On
 * each visit the node opens its own command group, queues the begin command, visits the target and
 * the children, queues the end command and closes the group. The callbacks call the grid's
 * beforeDraw and afterDraw if it is active when they run. The grid and the target are both
 * retained.
 */
#include "stage/scene/NodeGrid.h"

#include "stage/foundation/Macros.h"
#include "stage/renderer/GridBase.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"
#include "stage/scene/ChildrenVisit.h"

#include <new>

namespace stage {

NodeGrid* NodeGrid::create() {
    auto* node = new (std::nothrow) NodeGrid();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

NodeGrid::NodeGrid() {
    _gridBeginCommand.func = [this] { onGridBeginDraw(); };
    _gridEndCommand.func = [this] { onGridEndDraw(); };
}

NodeGrid::~NodeGrid() {
    STAGE_SAFE_RELEASE_NULL(_nodeGrid);
    STAGE_SAFE_RELEASE_NULL(_gridTarget);
}

void NodeGrid::setTarget(Node* target) {
    // Retain first: the new target may be the current one.
    STAGE_SAFE_RETAIN(target);
    STAGE_SAFE_RELEASE(_gridTarget);
    _gridTarget = target;
}

// Null removes the grid; visit then still queues both commands, but their callbacks do nothing.
void NodeGrid::setGrid(GridBase* grid) {
    STAGE_SAFE_RETAIN(grid);
    STAGE_SAFE_RELEASE(_nodeGrid);
    _nodeGrid = grid;
}

void NodeGrid::onGridBeginDraw() {
    if (_nodeGrid && _nodeGrid->isActive()) _nodeGrid->beforeDraw();
}

void NodeGrid::onGridEndDraw() {
    if (_nodeGrid && _nodeGrid->isActive()) _nodeGrid->afterDraw(this);
}

void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    holdWhileRecording(renderer, this);

    // Commands added between pushGroup and popGroup go to this group's queue, so the two callbacks
    // enclose this subtree alone.
    _groupCommand.init(_globalZOrder);
    if (renderer) {
        renderer->addCommand(&_groupCommand);
        renderer->pushGroup(_groupCommand.getRenderQueueID());
    }

    const bool dirty = (parentFlags & FLAGS_TRANSFORM_DIRTY) || _transformUpdated;
    // With parentFlags 1 the matrix is rebuilt even if this node did not move, and flags passes 1
    // down.
    if (dirty) _modelViewTransform = parentTransform * getNodeToParentTransform();
    _transformUpdated = false;
    const uint32_t flags = dirty ? FLAGS_TRANSFORM_DIRTY : 0;

    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    Director::Projection beforeProjectionType = Director::Projection::DEFAULT;
    // Read once, so the projection is restored exactly when it was changed, even if the grid's
    // state changes during the visits below.
    const bool gridActive = _nodeGrid && _nodeGrid->isActive();
    if (gridActive) {
        beforeProjectionType = director->getProjection();
        _nodeGrid->set2DProjection();
    }

    _gridBeginCommand.init(_globalZOrder);
    if (renderer) renderer->addCommand(&_gridBeginCommand);

    // The target need not be a child: it takes this node's model-view as its parent transform.
    if (_gridTarget) _gridTarget->visit(renderer, _modelViewTransform, flags);

    visitChildrenAroundDraw(this, renderer, _modelViewTransform, flags);

    setOrderOfArrival(0);

    if (gridActive) director->setProjection(beforeProjectionType);

    _gridEndCommand.init(_globalZOrder);
    if (renderer) {
        renderer->addCommand(&_gridEndCommand);
        renderer->popGroup();
    }

    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

}  // namespace stage
