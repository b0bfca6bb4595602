/*
 * Checks the life of the grid that an effect deforms on a grid node: when it is taken over,
 * replaced, reused, switched off or refused. Starting an effect either keeps the node's active
 * grid, if kind and size match and its reuse count is above 0, or puts in a new one. ReuseGrid
 * raises that count so effects can build on each other's result, and StopGrid makes the grid
 * inactive without removing it. The remaining tests cover creation limits, targets that have no
 * usable grid, and what clones carry over.
 */
#include "stage/actions/FlipX3D.h"
#include "stage/actions/Lens3D.h"
#include "stage/actions/PageTurn3D.h"
#include "stage/actions/ReuseGrid.h"
#include "stage/actions/Ripple3D.h"
#include "stage/actions/Shaky3D.h"
#include "stage/actions/ShuffleTiles.h"
#include "stage/actions/SplitRows.h"
#include "stage/actions/StopGrid.h"
#include "stage/actions/TurnOffTiles.h"
#include "stage/actions/Twirl.h"
#include "stage/actions/Waves3D.h"
#include "stage/actions/WavesTiles3D.h"
#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace stage::test {
namespace {

using GridActionTest = GridTest;

// Waves3D on 4 x 4 cells: every vertex but those on the diagonal x + y = 0 moves in z.
Waves3D* waves() { return Waves3D::create(1, Size(4, 4), 1, 10); }

TEST_F(GridActionTest, StartTakesReusesOrReplacesTheNodesGrid) {
    enum class Kind { None, Sheet, Tiles };
    // A starting state of the node's grid and the state expected after an effect on 4 x 4 vertices
    // has started.
    struct Case {
        const char* name;
        Kind kind;
        Size size;
        int reuse;
        bool active;
        bool kept;        // the node keeps its grid
        int reuseAfter;   // of the node's grid after the start
        bool activeAfter;
    };
    // Keeping a grid costs one from its count, so 2 becomes 1 and 1 becomes 0. A matching grid
    // that is inactive but still has a count is kept untouched, neither activated nor charged. A
    // grid with count 0, another size or another kind gives way to a new active one.
    const Case cases[] = {
        {"no grid", Kind::None, Size(4, 4), 0, false, false, 0, true},
        {"same, count 0", Kind::Sheet, Size(4, 4), 0, true, false, 0, true},
        {"same, count 0, inactive", Kind::Sheet, Size(4, 4), 0, false, false, 0, true},
        {"same, count 1", Kind::Sheet, Size(4, 4), 1, true, true, 0, true},
        {"same, count 2", Kind::Sheet, Size(4, 4), 2, true, true, 1, true},
        {"same, count 1, inactive", Kind::Sheet, Size(4, 4), 1, false, true, 1, false},
        {"other size, count 1", Kind::Sheet, Size(4, 3), 1, true, false, 0, true},
        {"other kind, count 1", Kind::Tiles, Size(4, 4), 1, true, false, 0, true},
    };
    for (const Case& c : cases) {
        auto* node = NodeGrid::create();
        GridBase* before = nullptr;
        if (c.kind != Kind::None) {
            // Both branches are cast to the base because the conditional operator finds no common
            // type for pointers to two sibling classes.
            before = c.kind == Kind::Sheet ? static_cast<GridBase*>(Grid3D::create(c.size, picture(), false))
                                           : static_cast<GridBase*>(TiledGrid3D::create(c.size, picture(), false));
            before->setActive(c.active);
            before->setReuseGrid(c.reuse);
            node->setGrid(before);
        }
        Waves3D* action = waves();
        action->startWithTarget(node);
        GridBase* after = node->getGrid();
        ASSERT_NE(after, nullptr) << c.name;
        EXPECT_EQ(after == before, c.kept) << c.name;
        EXPECT_NE(dynamic_cast<Grid3D*>(after), nullptr) << c.name;
        EXPECT_EQ(after->getReuseGrid(), c.reuseAfter) << c.name;
        EXPECT_EQ(after->isActive(), c.activeAfter) << c.name;
        // A grid that is replaced must also be switched off, not just detached from the node.
        if (before && !c.kept) {
            EXPECT_FALSE(before->isActive()) << c.name;
        }
        // Whatever grid the node holds now is the one the effect deforms.
        action->update(0.3f);
        EXPECT_NE(action->getVertex(Vec2(1, 2)), action->getOriginalVertex(Vec2(1, 2))) << c.name;
    }
}

TEST_F(GridActionTest, ReuseChainsEffectsOnTheLastPicture) {
    auto* node = NodeGrid::create();
    Waves3D* a = waves();
    a->startWithTarget(node);
    a->update(0.3f);
    GridBase* grid = node->getGrid();
    const std::vector<Vec3> afterA = grid->getVertices();

    // A count of 2 lets two further effects, here the twirl and the ripple, take over the same
    // grid.
    ReuseGrid* reuse = ReuseGrid::create(2);
    reuse->startWithTarget(node);
    // Stepping the action after its start must not add the count a second time.
    reuse->step(0);
    EXPECT_EQ(grid->getReuseGrid(), 2);

    Twirl* b = Twirl::create(1, Size(4, 4), Vec2(8, 8), 1, 3);
    b->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), grid);
    // Vertices are stored column by column. Four cells have 5 vertices along y, so (1, 2) is at
    // index 1 * 5 + 2 = 7. The twirl takes the waves' result as its original positions, which is
    // what chains the effects.
    EXPECT_EQ(b->getOriginalVertex(Vec2(1, 2)), afterA[1 * 5 + 2]);
    b->update(0.4f);
    const Vec3 afterB = b->getVertex(Vec2(1, 2));

    Ripple3D* c = Ripple3D::create(1, Size(4, 4), Vec2(8, 8), 20, 2, 5);
    c->startWithTarget(node);
    EXPECT_EQ(c->getOriginalVertex(Vec2(1, 2)), afterB);
    // The twirl and the ripple have each used one, taking the count from 2 to 0.
    EXPECT_EQ(grid->getReuseGrid(), 0);

    // With the count spent, the next effect starts from a fresh flat grid.
    Waves3D* d = waves();
    d->startWithTarget(node);
    EXPECT_NE(node->getGrid(), grid);
    EXPECT_EQ(d->getOriginalVertex(Vec2(1, 2)).z, 0);
}

TEST_F(GridActionTest, StopGridSwitchesTheGridOffAndLeavesItOnTheNode) {
    auto* node = NodeGrid::create();
    Waves3D* effect = waves();
    effect->startWithTarget(node);
    effect->update(1);
    // Stopping an effect neither resets nor deactivates the grid; that is left to StopGrid.
    effect->stop();
    GridBase* grid = node->getGrid();
    EXPECT_TRUE(grid->isActive());  // the effect's end leaves the picture deformed

    StopGrid* stop = StopGrid::create();
    stop->startWithTarget(node);
    stop->step(0);
    EXPECT_TRUE(stop->isDone());
    EXPECT_EQ(node->getGrid(), grid);
    EXPECT_FALSE(grid->isActive());

    // An inactive grid takes no reuse count.
    ReuseGrid* reuse = ReuseGrid::create(3);
    reuse->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 0);

    // Clones and reverses are of the same kind.
    EXPECT_NE(dynamic_cast<StopGrid*>(stop->reverse()), nullptr);
    // The reverse carries the same count of 3, which shows once it starts on a node whose grid is
    // active.
    ReuseGrid* back = reuse->reverse();
    auto* other = NodeGrid::create();
    waves()->startWithTarget(other);
    back->startWithTarget(other);
    EXPECT_EQ(other->getGrid()->getReuseGrid(), 3);
}

TEST_F(GridActionTest, NodesWithoutAGridOrNotGridNodesAreLeftAlone) {
    auto* empty = NodeGrid::create();
    StopGrid::create()->startWithTarget(empty);
    ReuseGrid::create(1)->startWithTarget(empty);
    // Neither action creates a grid where there is none.
    EXPECT_EQ(empty->getGrid(), nullptr);

    Node* plain = Node::create();
    StopGrid::create()->startWithTarget(plain);
    ReuseGrid::create(1)->startWithTarget(plain);
    Waves3D* sheet = waves();
    sheet->startWithTarget(plain);
    sheet->update(0.5f);
    // With a plain node as target there is no grid to read, so the vertex query answers with the
    // zero vector. Updating and stopping have to get through the same situation.
    EXPECT_EQ(sheet->getVertex(Vec2(1, 1)), Vec3::ZERO);
    TurnOffTiles* tiles = TurnOffTiles::create(1, Size(3, 3));
    tiles->startWithTarget(plain);
    tiles->update(0.5f);
    sheet->stop();
    tiles->stop();
}

// An effect whose grid cannot be made.
class GridlessWaves : public Waves3D {
public:
    static GridlessWaves* make() {
        auto* action = new GridlessWaves();
        action->initWithDuration(1, Size(4, 4), 1, 10);
        action->autorelease();
        return action;
    }
    // Stands for a failed grid creation, so the start has nothing to put on the node.
    GridBase* getGrid() override { return nullptr; }
};

TEST_F(GridActionTest, AnEffectWithoutAGridDoesNothing) {
    auto* node = NodeGrid::create();
    // The node's grid is of the right kind and size but spent: it would be replaced.
    Grid3D* grid = Grid3D::create(Size(4, 4), picture(), false);
    // Active but with a reuse count of 0, so an ordinary effect of this size would switch this
    // grid off and replace it. The checks below show that neither happens when there is no new
    // grid to take its place.
    grid->setActive(true);
    node->setGrid(grid);
    const std::vector<Vec3> flat = grid->getVertices();
    GridlessWaves* action = GridlessWaves::make();
    action->startWithTarget(node);
    action->update(0.5f);
    EXPECT_EQ(node->getGrid(), grid);
    EXPECT_TRUE(grid->isActive());
    EXPECT_EQ(grid->getVertices(), flat);
}

TEST_F(GridActionTest, EffectsOnlyDeformAGridOfTheirKindAndSize) {
    // A tile effect put in by another action while a vertex effect runs.
    auto* node = NodeGrid::create();
    Waves3D* sheet = waves();
    sheet->startWithTarget(node);
    WavesTiles3D* tiles = WavesTiles3D::create(1, Size(4, 4), 1, 10);
    // Tiles do not match the vertex grid, so this start replaces it while the waves still count
    // the node as their target. Their next update must notice the other kind and leave the tiles
    // as they are.
    tiles->startWithTarget(node);
    const std::vector<Vec3> before = verticesOf(node);
    sheet->update(0.5f);
    EXPECT_EQ(verticesOf(node), before);
    tiles->update(0.5f);
    EXPECT_NE(verticesOf(node), before);
}

TEST_F(GridActionTest, CreationRefusesGridSizesThatCannotBeMade) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Size size;
        bool sheet;  // a vertex grid (else tiles)
        bool made;
    };
    // A vertex grid has (w + 1) * (h + 1) vertices and a tile grid 4 * w * h, and the largest
    // sizes accepted here both come to 65536. One more column gives 257 * 256 = 65792 or 4 * 129 *
    // 128 = 66048, which is refused. Sides that are zero, negative, fractional or not finite are
    // refused as well. For 65536 x 65536 the product is 2^32, which would wrap to 0 in 32-bit
    // arithmetic, so a plain multiplication could let it through.
    const Case cases[] = {
        {Size(1, 1), true, true},       {Size(255, 255), true, true},    {Size(256, 255), true, false},
        {Size(128, 128), false, true},  {Size(129, 128), false, false},  {Size(0, 4), true, false},
        {Size(4, 0), false, false},     {Size(-3, 4), true, false},      {Size(nan, 4), true, false},
        {Size(4, inf), false, false},   {Size(2.5f, 4), true, false},    {Size(1e9f, 1e9f), true, false},
        {Size(65536, 65536), false, false},
    };
    for (const Case& c : cases) {
        FiniteTimeAction* action = c.sheet ? static_cast<FiniteTimeAction*>(Waves3D::create(1, c.size, 1, 1))
                                           : static_cast<FiniteTimeAction*>(WavesTiles3D::create(1, c.size, 1, 1));
        EXPECT_EQ(action != nullptr, c.made) << c.size.width << " x " << c.size.height;
    }
    EXPECT_EQ(PageTurn3D::create(1, Size(300, 300)), nullptr);
    EXPECT_EQ(ShuffleTiles::create(1, Size(0, 0), 1), nullptr);
    EXPECT_EQ(TurnOffTiles::create(1, Size(-1, -1)), nullptr);
    // A split takes a single number instead of a size, and the limits apply to it too: 0 and 20000
    // are refused, 3 is accepted.
    EXPECT_EQ(SplitRows::create(1, 0), nullptr);
    EXPECT_EQ(SplitRows::create(1, 20000), nullptr);
    EXPECT_NE(SplitRows::create(1, 3), nullptr);
}

TEST_F(GridActionTest, CreationRefusesNumbersThatAreNotFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Size size(4, 4);
    // Comparisons such as < and > are false for NaN, so a range check alone can miss it. That is
    // why it is tried in several parameters, as is infinity in the lens radius and the twirl
    // centre.
    EXPECT_EQ(Waves3D::create(nan, size, 1, 1), nullptr);
    EXPECT_EQ(Waves3D::create(1, size, 1, nan), nullptr);
    EXPECT_EQ(Lens3D::create(1, size, Vec2(nan, 0), 10), nullptr);
    EXPECT_EQ(Lens3D::create(1, size, Vec2(0, 0), inf), nullptr);
    EXPECT_EQ(Ripple3D::create(1, size, Vec2(0, 0), nan, 1, 1), nullptr);
    EXPECT_EQ(Twirl::create(1, size, Vec2(inf, 0), 1, 1), nullptr);
    // Durations: 0 becomes the smallest one, negative and huge are kept.
    EXPECT_EQ(Waves3D::create(0, size, 1, 1)->getDuration(), FLT_EPSILON);
    // Only NaN is refused as a duration; a negative or infinite one comes back unchanged.
    EXPECT_EQ(Waves3D::create(-2, size, 1, 1)->getDuration(), -2);
    EXPECT_EQ(Waves3D::create(inf, size, 1, 1)->getDuration(), inf);
    // Radii of 0 or less leave every vertex out.
    for (float radius : {0.0f, -50.0f}) {
        Lens3D* lens = Lens3D::create(1, size, Vec2(1, 1), radius);
        auto* node = NodeGrid::create();
        GridBase* grid = presetGridFor(lens, node);
        const std::vector<Vec3> flat = grid->getVertices();
        lens->startWithTarget(node);
        lens->update(0.5f);
        EXPECT_EQ(grid->getVertices(), flat);
    }
}

// A flip grid of another size, reached through initWithSize.
class SizedFlip : public FlipX3D {
public:
    static bool initialises(const Size& size) {
        // Lives on the stack, as only the result of initWithSize matters. It is never started or
        // handed to anything that would keep a reference.
        SizedFlip flip;
        return flip.initWithSize(size, 1);
    }
};

TEST_F(GridActionTest, FlipsTakeOnlyOneCell) {
    EXPECT_TRUE(SizedFlip::initialises(Size(1, 1)));
    EXPECT_FALSE(SizedFlip::initialises(Size(2, 1)));
    EXPECT_FALSE(SizedFlip::initialises(Size(1, 3)));
    // The public creator takes only a duration and settles on the single cell itself.
    EXPECT_TRUE(FlipX3D::create(2)->getGridSize().equals(Size(1, 1)));
    EXPECT_NE(dynamic_cast<FlipY3D*>(FlipY3D::create(2)->clone()), nullptr);
}

TEST_F(GridActionTest, AmplitudeRatesAreTheEffectsOwn) {
    Waves3D* effect = waves();
    effect->setAmplitudeRate(0.5f);
    ActionInterval* interval = effect;
    // The call through the base pointer reaches the base class's own setter and does not override
    // the effect's. The effect therefore keeps 0.5, and the base getter answers 0 even after 0.25
    // was set, so a rate has to be set through the effect's own type.
    interval->setAmplitudeRate(0.25f);
    EXPECT_EQ(effect->getAmplitudeRate(), 0.5f);
    EXPECT_EQ(interval->getAmplitudeRate(), 0);
    // A clone starts again at rate 1 with the same parameters.
    Waves3D* clone = effect->clone();
    EXPECT_EQ(clone->getAmplitudeRate(), 1);
    EXPECT_EQ(clone->getAmplitude(), 10);
    EXPECT_EQ(clone->getDuration(), 1);
    EXPECT_TRUE(clone->getGridSize().equals(Size(4, 4)));

    Lens3D* lens = Lens3D::create(1, Size(4, 4), Vec2(3, 3), 10);
    lens->setLensEffect(2);
    // The lens effect is not among the values a clone copies: it was set to 2, yet the clone reads
    // 0.7, the value a new lens starts with.
    EXPECT_EQ(lens->clone()->getLensEffect(), 0.7f);
}

}  // namespace
}  // namespace stage::test
