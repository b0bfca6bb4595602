/*
 * Ties a timed effect to the grid of the node it runs on. Creation checks the grid size against
 * the vertex count that the vertex or tile base reports; the start then adopts the node's grid or
 * installs a new one. From there every read and write goes through drivenGrid, which looks the
 * grid up afresh and gives null while the action is idle, so the accessors fall back to zeros or
 * do nothing.
 */
#include "stage/actions/GridAction.h"

#include "stage/actions/ReverseTime.h"
#include "stage/foundation/Log.h"
#include "stage/renderer/Grid3D.h"
#include "stage/renderer/TiledGrid3D.h"
#include "stage/scene/NodeGrid.h"

#include <cmath>

namespace stage {

namespace {

// Infinity equals its own floor, so it has to be ruled out separately.
bool isWholeAndPositive(float value) { return std::isfinite(value) && value >= 1 && std::floor(value) == value; }

bool sameSize(const Size& a, const Size& b) { return a.width == b.width && a.height == b.height; }

}  // namespace

bool GridAction::initWithDuration(float duration, const Size& gridSize) {
    if (std::isnan(duration)) {
        log("GridAction: the duration is not a number");
        return false;
    }
    const bool whole = isWholeAndPositive(gridSize.width) && isWholeAndPositive(gridSize.height);
    // Counted in double, so that a huge grid size is compared with the limit instead of
    // overflowing an integer. A kind that keeps the base count of 0 is refused below.
    const double vertices = whole ? vertexCountFor(gridSize) : 0;
    if (vertices <= 0 || vertices > GridBase::MAX_VERTICES) {
        log("GridAction: no grid of %g x %g cells can be made", gridSize.width, gridSize.height);
        return false;
    }
    if (!ActionInterval::initWithDuration(duration)) return false;
    // Stored only after every check has passed; a refused call leaves the old size.
    _gridSize = gridSize;
    return true;
}

ActionInterval* GridAction::reverse() const { return ReverseTime::create(clone()); }

GridBase* GridAction::getGrid() { return nullptr; }

double GridAction::vertexCountFor(const Size&) const { return 0; }

bool GridAction::isOwnKind(const GridBase*) const { return false; }

void GridAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Cleared first so that the early returns below leave a restarted action idle.
    _driving = false;
    // A null target also gives null here and ends in the same idle state.
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    if (_gridNodeTarget == nullptr) {
        log("GridAction: the target is not a grid node; the effect does nothing");
        return;
    }
    GridBase* current = _gridNodeTarget->getGrid();
    // A grid left for reuse carries on only under an effect of its own kind and size; an
    // inactive one is deformed as it is, unseen, and stays inactive.
    if (current && current->getReuseGrid() > 0 && isOwnKind(current) &&
        sameSize(current->getGridSize(), _gridSize)) {
        if (current->isActive()) current->reuse();
        _driving = true;
        return;
    }
    // Made before the current grid is touched, so a failure leaves the node with the grid it had.
    GridBase* made = getGrid();
    if (made == nullptr) {
        log("GridAction: no grid of %g x %g cells could be made; the effect does nothing", _gridSize.width,
            _gridSize.height);
        return;
    }
    // The old grid is switched off while the node still holds it; the new one is switched on only
    // once it is in place.
    if (current && current->isActive()) current->setActive(false);
    _gridNodeTarget->setGrid(made);
    made->setActive(true);
    _driving = true;
}

void GridAction::stop() {
    // The pointer is not retained, so it must not outlast the run.
    _gridNodeTarget = nullptr;
    _driving = false;
    ActionInterval::stop();
}

GridBase* GridAction::drivenGrid() const {
    if (!_driving || _gridNodeTarget == nullptr) return nullptr;
    GridBase* grid = _gridNodeTarget->getGrid();
    // Another effect may have put a grid of another kind or size in since.
    if (grid == nullptr || !isOwnKind(grid) || !sameSize(grid->getGridSize(), _gridSize)) return nullptr;
    return grid;
}

GridBase* Grid3DAction::getGrid() { return Grid3D::create(_gridSize); }

double Grid3DAction::vertexCountFor(const Size& gridSize) const {
    // Neighbouring cells share vertices, so there is one more than the cells each way: 10 x 10
    // cells need 11 x 11 = 121.
    return (static_cast<double>(gridSize.width) + 1) * (static_cast<double>(gridSize.height) + 1);
}

bool Grid3DAction::isOwnKind(const GridBase* grid) const { return dynamic_cast<const Grid3D*>(grid) != nullptr; }

// The static cast relies on drivenGrid having passed the grid through isOwnKind, which checks the
// type with a dynamic cast.
Grid3D* Grid3DAction::vertexGrid() const { return static_cast<Grid3D*>(drivenGrid()); }

Vec3 Grid3DAction::getOriginalVertex(const Vec2& pos) const {
    Grid3D* grid = vertexGrid();
    return grid ? grid->getOriginalVertex(pos) : Vec3::ZERO;
}

Vec3 Grid3DAction::getVertex(const Vec2& pos) const {
    Grid3D* grid = vertexGrid();
    return grid ? grid->getVertex(pos) : Vec3::ZERO;
}

void Grid3DAction::setVertex(const Vec2& pos, const Vec3& vertex) {
    if (Grid3D* grid = vertexGrid()) grid->setVertex(pos, vertex);
}

GridBase* TiledGrid3DAction::getGrid() { return TiledGrid3D::create(_gridSize); }

double TiledGrid3DAction::vertexCountFor(const Size& gridSize) const {
    // Tiles share no corners, so each needs four of its own: 10 x 10 tiles need 400.
    return 4 * static_cast<double>(gridSize.width) * static_cast<double>(gridSize.height);
}

bool TiledGrid3DAction::isOwnKind(const GridBase* grid) const {
    return dynamic_cast<const TiledGrid3D*>(grid) != nullptr;
}

TiledGrid3D* TiledGrid3DAction::tileGrid() const { return static_cast<TiledGrid3D*>(drivenGrid()); }

Quad3 TiledGrid3DAction::getOriginalTile(const Vec2& pos) const {
    TiledGrid3D* grid = tileGrid();
    return grid ? grid->getOriginalTile(pos) : Quad3{};
}

Quad3 TiledGrid3DAction::getTile(const Vec2& pos) const {
    TiledGrid3D* grid = tileGrid();
    return grid ? grid->getTile(pos) : Quad3{};
}

void TiledGrid3DAction::setTile(const Vec2& pos, const Quad3& coords) {
    if (TiledGrid3D* grid = tileGrid()) grid->setTile(pos, coords);
}

// While idle the read gives a zero quad, but setTile then drops the write, so nothing is
// flattened.
void TiledGrid3DAction::turnOnTile(const Vec2& pos) { setTile(pos, getOriginalTile(pos)); }

// With its four corners at one point the tile has no area left to draw.
void TiledGrid3DAction::turnOffTile(const Vec2& pos) { setTile(pos, Quad3{}); }

}  // namespace stage
