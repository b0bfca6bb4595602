#pragma once

#include "stage/renderer/GridBase.h"

namespace stage {

// One continuous sheet of (w + 1) x (h + 1) vertices; vertex (i, j) is element
// i x (h + 1) + j. The grid actions move the vertices; blit draws the sheet.
class Grid3D : public GridBase {
public:
    // Null when the screen-sized texture cannot be made.
    static Grid3D* create(const Size& gridSize);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);

    // Positions are whole numbers given as floats; out of range gives the zero vector
    // (get) or changes nothing (set).
    Vec3 getOriginalVertex(const Vec2& pos) const;
    Vec3 getVertex(const Vec2& pos) const;
    void setVertex(const Vec2& pos, const Vec3& vertex);

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;


protected:
    // The element of (pos.x, pos.y), or -1 outside the sheet.
    long indexOf(const Vec2& pos) const;
};

}  // namespace stage
