/*
 * Checks the meshes that Grid3D and TiledGrid3D build over a texture: corner positions, index
 * order, texture coordinates, reuse of a deformation, and the limit set by 16-bit indices. The
 * fixture supplies a 480 x 320 window through a DirectorLink and counts projection resets, so no
 * director is needed. Most tests build a grid on a small blank texture, change it and read its
 * vertices back; the last one also counts draw calls.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/Grid3D.h"
#include "stage/renderer/GridBase.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TiledGrid3D.h"
#include "support/gl/GLRecorder.h"
#include "support/gl/GLTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace stage::test {
namespace {

class GridTest : public GLTest {
public:
    // Static so that the captureless lambda in SetUp can reach it. It outlives each test, which is
    // why SetUp sets it back to 0.
    static inline int s_setProjections = 0;

protected:
    void SetUp() override {
        GLTest::SetUp();
        s_setProjections = 0;
        DirectorLink link;
        link.winSizeInPixels = [] { return Size(480, 320); };
        link.setProjection = [](int) { s_setProjections++; };
        setDirectorLink(link);
    }
    void TearDown() override {
        setDirectorLink(DirectorLink());
        // Drops the autoreleased objects now, among them the textures from texture(), so that none
        // carries over into the next test.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Makes a blank texture of w * h * 4 zero bytes, four per RGBA8888 pixel. The pool takes over
    // the creation reference, so a caller that needs the texture after the pool is cleared must
    // retain it.
    static Texture2D* texture(int w, int h) {
        auto* made = new Texture2D();
        const std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4), 0);
        made->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888, w, h,
                           Size(w, h));
        made->autorelease();
        return made;
    }
};

TEST_F(GridTest, ScreenGridTextureIsThePowerOfTwoAboveTheWindow) {
    GridBase* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    // 480 and 320 both round up to 512, and two cells per side make each step 512 / 2 = 256.
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 512);
    EXPECT_EQ(grid->getTexture()->getPixelsHigh(), 512);
    EXPECT_EQ(grid->getStep(), Vec2(256, 256));
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(grid->getReuseGrid(), 0);
}

TEST_F(GridTest, OneCellSheetHasItsCornersAndIndices) {
    Grid3D* grid = Grid3D::create(Size(1, 1), texture(16, 8), false);
    ASSERT_NE(grid, nullptr);
    const Vec2 s = grid->getStep();
    EXPECT_EQ(s, Vec2(16, 8));
    // Vertices run up each column before moving right: (0,0), (0,8), (16,0), (16,8).
    EXPECT_EQ(grid->getVertices(), (std::vector<Vec3>{Vec3(0, 0, 0), Vec3(0, s.y, 0), Vec3(s.x, 0, 0), Vec3(s.x, s.y, 0)}));
    // With that order the triangles are bottom left, bottom right, top left and then bottom right,
    // top right, top left.
    EXPECT_EQ(grid->getIndices(), (std::vector<uint16_t>{0, 2, 1, 2, 3, 1}));
    EXPECT_EQ(grid->getOriginalVertex(Vec2(1, 1)), Vec3(16, 8, 0));
    // Positions outside the sheet are ignored.
    EXPECT_EQ(grid->getOriginalVertex(Vec2(5, 0)), Vec3::ZERO);
    grid->setVertex(Vec2(-1, 0), Vec3(1, 2, 3));
    EXPECT_EQ(grid->getVertices()[0], Vec3(0, 0, 0));
}

TEST_F(GridTest, FlippedTextureCoordinatesRunTopDown) {
    Grid3D* grid = Grid3D::create(Size(1, 1), texture(16, 16), false);
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[0].y, 0.0f);
    grid->setTextureFlipped(true);
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[0].y, 1.0f);
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[1].y, 0.0f);
}

TEST_F(GridTest, TilesAreNumberedColumnFirst) {
    TiledGrid3D* grid = TiledGrid3D::create(Size(2, 1), texture(16, 16), false);
    ASSERT_NE(grid, nullptr);
    // Two columns over 16 pixels make tiles 8 wide, so the second tile spans x from 8 to 16.
    const Quad3 tile = grid->getOriginalTile(Vec2(1, 0));
    EXPECT_EQ(tile.bl, Vec3(8, 0, 0));
    EXPECT_EQ(tile.tr, Vec3(16, 16, 0));
    // Tiles share no vertices: each has four of its own and six indices, so the second tile starts
    // at index 6 and uses vertices 4 to 7.
    const std::vector<uint16_t> second(grid->getIndices().begin() + 6, grid->getIndices().end());
    EXPECT_EQ(second, (std::vector<uint16_t>{4, 5, 6, 5, 6, 7}));

    Quad3 moved = tile;
    moved.bl = Vec3(1, 1, 0);
    grid->setTile(Vec2(1, 0), moved);
    EXPECT_EQ(grid->getTile(Vec2(1, 0)).bl, Vec3(1, 1, 0));
    EXPECT_EQ(grid->getOriginalTile(Vec2(1, 0)).bl, Vec3(8, 0, 0));
}

TEST_F(GridTest, ReuseCopiesTheDeformationWhileCountsRemain) {
    Grid3D* grid = Grid3D::create(Size(1, 1), texture(16, 16), false);
    grid->setVertex(Vec2(0, 0), Vec3(3, 3, 0));
    // The reuse count is still 0 here, so the moved vertex must not reach the original positions.
    grid->reuse();
    EXPECT_EQ(grid->getOriginalVertex(Vec2(0, 0)), Vec3(0, 0, 0));
    grid->setReuseGrid(2);
    grid->reuse();
    EXPECT_EQ(grid->getOriginalVertex(Vec2(0, 0)), Vec3(3, 3, 0));
    EXPECT_EQ(grid->getReuseGrid(), 1);
}

TEST_F(GridTest, DeactivatingReappliesTheProjection) {
    Grid3D* grid = Grid3D::create(Size(1, 1), texture(16, 16), false);
    grid->setActive(true);
    EXPECT_EQ(s_setProjections, 0);
    grid->setActive(false);
    EXPECT_EQ(s_setProjections, 1);
}

TEST_F(GridTest, TooManyVerticesGiveAnEmptyMeshThatDrawsNothing) {
    GLRecorder recorder;
    // 301 * 301 = 90601 sheet vertices and 200 * 200 * 4 = 160000 tile vertices both exceed the
    // 65536 that 16-bit indices can address.
    Grid3D* sheet = Grid3D::create(Size(300, 300), texture(16, 16), false);
    TiledGrid3D* tiles = TiledGrid3D::create(Size(200, 200), texture(16, 16), false);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->getVertices().empty());
    EXPECT_TRUE(tiles->getVertices().empty());
    sheet->blit();
    tiles->blit();
    EXPECT_EQ(recorder.count("glDrawElements"), 0u);
    // The largest sheet that 16-bit indices reach still builds.
    EXPECT_EQ(Grid3D::create(Size(255, 255), texture(16, 16), false)->getVertices().size(), 65536u);
}

}  // namespace
}  // namespace stage::test
