#pragma once

#include "stage/actions/ActionInterval.h"
#include "stage/foundation/Types.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/foundation/math/Vec3.h"

#include <cstddef>

namespace stage {

class GridBase;
class Grid3D;
class NodeGrid;
class TiledGrid3D;

// An effect that deforms the picture of a grid node through the node's grid. At start it
// makes sure the node has an active grid of its kind and size: it reuses the node's grid
// while the grid's reuse count lasts and the grid is of the same kind and size, and
// otherwise replaces it with a new one. A target that is not a grid node, or a grid that
// cannot be made, leaves the action idle: its updates change nothing.
class GridAction : public ActionInterval {
public:
    // Refused (false) when the duration is not a number or the grid size is not a whole
    // number of at least 1 both ways, or needs more vertices than a grid can hold.
    bool initWithDuration(float duration, const Size& gridSize);

    // A ReverseTime around a clone: the effect played from its end to its start.
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    GridAction* clone() const override = 0;

    // A new autoreleased grid of this action's kind and size; null here and when none
    // can be made.
    virtual GridBase* getGrid();

    // Columns and rows.
    const Size& getGridSize() const { return _gridSize; }
    // Forgets the grid node as well; the grid keeps its last deformation.
    void stop() override;

protected:
    GridAction() = default;

    // The vertices a grid of this action's kind needs for `gridSize`; 0: no kind.
    virtual double vertexCountFor(const Size& gridSize) const;
    // Whether `grid` is of this action's kind.
    virtual bool isOwnKind(const GridBase* grid) const;
    // The target's grid when this action drives it (started on a grid node, the grid is
    // of the action's kind and size); null otherwise.
    GridBase* drivenGrid() const;

    Size _gridSize;
    NodeGrid* _gridNodeTarget = nullptr;  // not retained: the action manager holds the node
    bool _driving = false;                // the start found or set up a grid to deform
};

// The base of the vertex effects: they move the vertices of a Grid3D.
class Grid3DAction : public GridAction {
public:
    GridBase* getGrid() override;

    // The vertex (i, j) before this effect; the zero vector while the action is idle or
    // outside the grid.
    Vec3 getOriginalVertex(const Vec2& pos) const;
    // The vertex (i, j) as drawn; the zero vector while idle.
    Vec3 getVertex(const Vec2& pos) const;
    // Ignored while idle or outside the grid.
    void setVertex(const Vec2& pos, const Vec3& vertex);

protected:
    double vertexCountFor(const Size& gridSize) const override;
    bool isOwnKind(const GridBase* grid) const override;
    // The grid this effect deforms, or null while idle.
    Grid3D* vertexGrid() const;
};

// The base of the tile effects: they move the separate tiles of a TiledGrid3D.
class TiledGrid3DAction : public GridAction {
public:
    GridBase* getGrid() override;

    // The tile (i, j) before this effect; an all-zero quad while idle or outside the grid.
    Quad3 getOriginalTile(const Vec2& pos) const;
    // The tile (i, j) as drawn; an all-zero quad while idle.
    Quad3 getTile(const Vec2& pos) const;
    // Ignored while idle or outside the grid.
    void setTile(const Vec2& pos, const Quad3& coords);

protected:
    double vertexCountFor(const Size& gridSize) const override;
    bool isOwnKind(const GridBase* grid) const override;
    // The grid this effect deforms, or null while idle.
    TiledGrid3D* tileGrid() const;
    // Writes the tile's original corners back.
    void turnOnTile(const Vec2& pos);
    // Collapses the tile to an all-zero quad.
    void turnOffTile(const Vec2& pos);
};

}  // namespace stage
