#pragma once

// The grid effect tests: grid nodes with grids made over a 480 x 320 picture (so every
// cell is a whole number of pixels), on the 16 x 16 headless surface of the drawing
// tests.
#include "stage/actions/GridAction.h"
#include "stage/renderer/Grid3D.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TiledGrid3D.h"
#include "stage/scene/NodeGrid.h"
#include "scene/DrawingTestSupport.h"

#include <vector>

namespace stage::test {

class GridTest : public DrawingTest {
protected:
    // An uninitialised 480 x 320 texture: the grids only read its size.
    static Texture2D* picture() {
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(nullptr, 0, Texture2D::PixelFormat::RGBA8888, 480, 320, Size(480, 320)));
        texture->autorelease();
        return texture;
    }

    // A flat grid of the kind `action` deforms over the 480 x 320 picture, set on `node`
    // active and with a reuse count of 1, so that the action's start takes it as it is.
    static GridBase* presetGridFor(GridAction* action, NodeGrid* node) {
        const Size size = action->getGridSize();
        GridBase* grid = dynamic_cast<Grid3DAction*>(action)
                             ? static_cast<GridBase*>(Grid3D::create(size, picture(), false))
                             : static_cast<GridBase*>(TiledGrid3D::create(size, picture(), false));
        EXPECT_NE(grid, nullptr);
        grid->setActive(true);
        grid->setReuseGrid(1);
        node->setGrid(grid);
        return grid;
    }

    static std::vector<Vec3> verticesOf(const NodeGrid* node) { return node->getGrid()->getVertices(); }
};

}  // namespace stage::test
