/*
 * Checks what reaches the surface when a node's subtree is drawn through a grid, which captures it
 * into a framebuffer and then draws the capture as a mesh. Pixels are read back after each draw,
 * and the recorded GL calls show whether a capture took place at all.
 */
#include "stage/renderer/Grid3D.h"
#include "stage/renderer/TiledGrid3D.h"
#include "stage/scene/NodeGrid.h"
#include "stage/scene/Sprite.h"
#include "support/gl/GLRecorder.h"
#include "DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace stage::test {
namespace {

using NodeGridDrawTest = DrawingTest;

TEST_F(NodeGridDrawTest, ActiveGridsDrawTheirCaptureUnchanged) {
    Sprite* plain = quadrantsSprite();
    drawOn(plain);
    const std::vector<Pixel> expected = surface();

    for (bool tiled : {false, true}) {
        auto* node = NodeGrid::create();
        node->addChild(quadrantsSprite());
        GridBase* grid = tiled ? static_cast<GridBase*>(TiledGrid3D::create(Size(4, 4)))
                               : static_cast<GridBase*>(Grid3D::create(Size(4, 4)));
        ASSERT_NE(grid, nullptr);
        grid->setActive(true);
        node->setGrid(grid);

        // Made afresh in each pass, after the set-up, so that the counts belong to this one draw.
        GLRecorder recorder;
        drawOn(node);
        EXPECT_EQ(surface(), expected) << (tiled ? "tiled" : "sheet");
        // The capture went to the grid's framebuffer and back to the surface's.
        const std::vector<GLCall> binds = recorder.named("glBindFramebuffer");
        ASSERT_EQ(binds.size(), 2u);
        EXPECT_NE(binds[0].args[1], 0);
        EXPECT_EQ(binds[1].args[1], 0);
        // The sprite's batch, then the mesh: 4 x 4 cells of two triangles.
        ASSERT_EQ(recorder.count("glDrawElements"), 2u);
        EXPECT_EQ(recorder.named("glDrawElements")[1].args[1], 4 * 4 * 6);
        // The capture must leave the viewport at the surface's size, or later draws would be
        // scaled wrongly.
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], kWidth);
        EXPECT_EQ(viewport[3], kHeight);
    }
}

TEST_F(NodeGridDrawTest, MovedVerticesMoveTheCapture) {
    auto* node = NodeGrid::create();
    node->addChild(quadrantsSprite());
    Grid3D* grid = Grid3D::create(Size(1, 1));
    grid->setActive(true);
    node->setGrid(grid);
    // Pull the sheet's right edge in to x = 8: the picture is squeezed into the left half.
    grid->setVertex(Vec2(1, 0), Vec3(8, 0, 0));
    grid->setVertex(Vec2(1, 1), Vec3(8, 16, 0));
    drawOn(node);
    // Columns halve: x = 1 shows what was near column 2 and x = 6 what was near 12, while x = 12
    // lies right of the mesh and stays clear.
    EXPECT_TRUE(PixelNear(readPixel(1, 1), {0, 0, 255, 255}));
    EXPECT_TRUE(PixelNear(readPixel(6, 1), {255, 255, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(12, 1), {0, 0, 0, 0}));
}

TEST_F(NodeGridDrawTest, InactiveGridDrawsTheSubtreeDirectly) {
    auto* node = NodeGrid::create();
    node->addChild(quadrantsSprite());
    node->setGrid(Grid3D::create(Size(2, 2)));
    GLRecorder recorder;
    drawOn(node);
    // A grid is set but was not activated, so no framebuffer is bound.
    EXPECT_EQ(recorder.count("glBindFramebuffer"), 0u);
    EXPECT_TRUE(PixelNear(readPixel(12, 12), {0, 255, 0, 255}));
}

}  // namespace
}  // namespace stage::test
