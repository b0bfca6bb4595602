#pragma once

#include "stage/foundation/Types.h"
#include "stage/renderer/GridBase.h"

namespace stage {

// w x h separate tiles of four vertices (bottom-left, bottom-right, top-left, top-right)
// that the tile actions move apart; tile (x, y) is tile number x x h + y.
class TiledGrid3D : public GridBase {
public:
    // Null when the screen-sized texture cannot be made.
    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);

    // Out of range gives a zero quad (get) or changes nothing (set).
    Quad3 getOriginalTile(const Vec2& pos) const;
    Quad3 getTile(const Vec2& pos) const;
    void setTile(const Vec2& pos, const Quad3& coords);

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;


protected:
    // The tile number of (pos.x, pos.y), or -1 outside the grid.
    long tileOf(const Vec2& pos) const;
};

}  // namespace stage
