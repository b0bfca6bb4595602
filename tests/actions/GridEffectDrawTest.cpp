#include "stage/actions/ActionManager.h"
#include "stage/actions/FlipX3D.h"
#include "stage/actions/Sequence.h"
#include "stage/actions/SplitCols.h"
#include "stage/actions/StopGrid.h"
#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace stage::test {
namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kYellow{255, 255, 0, 255};
const Pixel kNothing{0, 0, 0, 0};

// A grid node over a sprite of four coloured quadrants filling the 16 x 16 surface: red
// and green on top, blue and yellow below.
class GridEffectDrawTest : public GridTest {
protected:
    static NodeGrid* quadrantsNode() {
        auto* node = NodeGrid::create();
        node->addChild(quadrantsSprite());
        return node;
    }

    // The middles of the quadrants: bottom left, bottom right, top left, top right.
    static void expectQuadrants(const Pixel& bl, const Pixel& br, const Pixel& tl, const Pixel& tr) {
        EXPECT_TRUE(PixelNear(readPixel(3, 3), bl));
        EXPECT_TRUE(PixelNear(readPixel(12, 3), br));
        EXPECT_TRUE(PixelNear(readPixel(3, 12), tl));
        EXPECT_TRUE(PixelNear(readPixel(12, 12), tr));
    }
};

TEST_F(GridEffectDrawTest, AFlipMirrorsThePictureUntilStopGrid) {
    NodeGrid* node = quadrantsNode();
    drawOn(node);
    expectQuadrants(kBlue, kYellow, kRed, kGreen);
    const std::vector<Pixel> plain = surface();

    FlipX3D* flip = FlipX3D::create(1);
    flip->startWithTarget(node);
    flip->update(0.5f);
    drawOn(node);
    EXPECT_NE(surface(), plain);  // half turned: squeezed toward the middle
    flip->update(1);
    drawOn(node);
    expectQuadrants(kYellow, kBlue, kGreen, kRed);

    StopGrid::create()->startWithTarget(node);
    drawOn(node);
    EXPECT_EQ(surface(), plain);
}

TEST_F(GridEffectDrawTest, SplitColumnsSlideApartAndStopGridEndsTheSequence) {
    NodeGrid* node = quadrantsNode();
    drawOn(node);
    const std::vector<Pixel> plain = surface();

    auto* manager = new ActionManager();
    manager->addAction(Sequence::create(SplitCols::create(1, 2), StopGrid::create(), nullptr), node, false);
    manager->update(0.016f);  // the first step is time 0
    manager->update(0.5f);
    drawOn(node);
    // The left column has slid down half the window, the right one up.
    expectQuadrants(kRed, kNothing, kNothing, kYellow);

    manager->update(0.6f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    drawOn(node);
    EXPECT_EQ(surface(), plain);
    manager->release();
}

}  // namespace
}  // namespace stage::test
