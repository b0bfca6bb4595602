/*
 * Checks what the grid actions do to the vertices of a grid, first against a table of expected
 * points and then one behaviour at a time. The usual path is to create the action, preset a flat
 * grid of the matching kind on a node, start the action with that node, update it, and read the
 * vertices back through the action, the grid or the node. The preset has to come before the start,
 * because the start takes the grid it finds on the node. Effects that draw random numbers share
 * the global std::rand generator, so tests that depend on the draws seed it shortly before the
 * start, and an extra draw in between would change what they compare.
 */
#include "stage/actions/FadeOutTiles.h"
#include "stage/actions/FlipX3D.h"
#include "stage/actions/JumpTiles3D.h"
#include "stage/actions/Lens3D.h"
#include "stage/actions/Liquid.h"
#include "stage/actions/PageTurn3D.h"
#include "stage/actions/ReverseTime.h"
#include "stage/actions/Ripple3D.h"
#include "stage/actions/Shaky3D.h"
#include "stage/actions/ShakyTiles3D.h"
#include "stage/actions/ShatteredTiles3D.h"
#include "stage/actions/ShuffleTiles.h"
#include "stage/actions/SplitCols.h"
#include "stage/actions/SplitRows.h"
#include "stage/actions/TurnOffTiles.h"
#include "stage/actions/Twirl.h"
#include "stage/actions/Waves.h"
#include "stage/actions/Waves3D.h"
#include "stage/actions/WavesTiles3D.h"
#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace stage::test {
namespace {

// One expected point of one effect at one time. Rows of the same effect have to stand together,
// because the snapshot test makes a new action whenever the name changes.
struct Row {
    const char* effect;
    float t;
    int column;
    int row;
    // 0 to 3 pick bl, br, tl, tr, in the order of the array in pointOf. The sign also decides
    // which of the two action kinds pointOf casts to.
    int corner;  // -1: a vertex of a vertex grid
    float x, y, z;
};

// The included text is pasted between the braces, so it has to consist of Row initialisers in the
// field order above.
const Row kRows[] = {
#include "GridEffectTable.inc"
};

// The effects of the table, made as the table's script made them; seed: the generator is
// seeded with it before the start (0: left alone).
struct Effect {
    const char* name;
    // A maker and not a finished action, so that each test gets a fresh object that carries no
    // state from an earlier run.
    std::function<GridAction*()> make;
    unsigned int seed = 0;
};

// Names have to match those in the table, and an entry here also needs rows there, since the
// snapshot test compares the number of names it met with the length of this list. The sizes divide
// the 480 x 320 picture evenly: 4 x 4 gives cells of 120 x 80 pixels, 6 x 5 gives 80 x 64.
std::vector<Effect> effects() {
    return {
        {"Waves3D", [] { return Waves3D::create(1, Size(4, 4), 2, 30); }},
        {"FlipX3D", [] { return FlipX3D::create(1); }},
        {"FlipY3D", [] { return FlipY3D::create(1); }},
        {"Lens3D", [] { return Lens3D::create(1, Size(4, 4), Vec2(240, 160), 200); }},
        {"Lens3DConcave",
         [] {
             Lens3D* lens = Lens3D::create(1, Size(4, 4), Vec2(240, 160), 200);
             // Both setters come before the first update, which works the lens out. Called after
             // it, they would show nothing until the position changes.
             lens->setLensEffect(0.5f);
             lens->setConcave(true);
             return lens;
         }},
        {"Ripple3D", [] { return Ripple3D::create(1, Size(4, 4), Vec2(200, 150), 250, 3, 40); }},
        {"Shaky3D", [] { return Shaky3D::create(1, Size(4, 4), 5, true); }, 1234},
        {"Shaky3DNoRange", [] { return Shaky3D::create(1, Size(4, 4), 0, true); }, 1234},
        {"Liquid", [] { return Liquid::create(1, Size(4, 4), 2, 20); }},
        {"Waves", [] { return Waves::create(1, Size(4, 4), 2, 20, true, true); }},
        {"WavesVertical", [] { return Waves::create(1, Size(4, 4), 1, 12, false, true); }},
        {"Twirl", [] { return Twirl::create(1, Size(4, 4), Vec2(240, 160), 1, 2.5f); }},
        {"PageTurn3D", [] { return PageTurn3D::create(1, Size(4, 4)); }},
        {"ShakyTiles3D", [] { return ShakyTiles3D::create(1, Size(6, 5), 4, true); }, 99},
        {"ShatteredTiles3D", [] { return ShatteredTiles3D::create(1, Size(6, 5), 6, false); }, 7},
        {"ShuffleTiles", [] { return ShuffleTiles::create(1, Size(6, 5), 5); }},
        {"FadeOutTRTiles", [] { return FadeOutTRTiles::create(1, Size(6, 5)); }},
        {"FadeOutBLTiles", [] { return FadeOutBLTiles::create(1, Size(6, 5)); }},
        {"FadeOutUpTiles", [] { return FadeOutUpTiles::create(1, Size(6, 5)); }},
        {"FadeOutDownTiles", [] { return FadeOutDownTiles::create(1, Size(6, 5)); }},
        {"TurnOffTiles", [] { return TurnOffTiles::create(1, Size(6, 5), 3); }},
        {"WavesTiles3D", [] { return WavesTiles3D::create(1, Size(6, 5), 2, 15); }},
        {"JumpTiles3D", [] { return JumpTiles3D::create(1, Size(6, 5), 2, 12); }},
        {"SplitRows", [] { return SplitRows::create(1, 4); }},
        {"SplitCols", [] { return SplitCols::create(1, 4); }},
    };
}

// The result points into `all`, so the caller has to keep that vector alive while using it. An
// unknown name gives nullptr.
const Effect* effectNamed(const std::vector<Effect>& all, const std::string& name) {
    for (const Effect& effect : all)
        if (name == effect.name) return &effect;
    return nullptr;
}

// The vertex or tile corner a row names, as the action reads it.
Vec3 pointOf(GridAction* action, const Row& row) {
    const Vec2 pos(static_cast<float>(row.column), static_cast<float>(row.row));
    // The static casts check nothing at run time, so a row has to carry a corner below 0 exactly
    // when its effect works on a vertex grid.
    if (row.corner < 0) return static_cast<Grid3DAction*>(action)->getVertex(pos);
    const Quad3 quad = static_cast<TiledGrid3DAction*>(action)->getTile(pos);
    const Vec3 corners[4] = {quad.bl, quad.br, quad.tl, quad.tr};
    return corners[row.corner];
}

// The tolerance is absolute up to a magnitude of 1 and relative above it: an expected 0.5 allows
// 0.0001, an expected 240 allows 0.024. A NaN fails the comparison and so counts as a mismatch.
bool near(float actual, float expected) {
    return std::fabs(actual - expected) <= 1e-4f * std::max(1.0f, std::fabs(expected));
}

bool allFinite(const std::vector<Vec3>& vertices) {
    return std::all_of(vertices.begin(), vertices.end(), [](const Vec3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    });
}

using GridEffectTest = GridTest;

// Walks the table once and keeps one action running across the rows of an effect, so the grid is
// read after the same series of updates that the row times spell out.
TEST_F(GridEffectTest, SnapshotsMatchTheFormulas) {
    const std::vector<Effect> all = effects();
    std::vector<std::string> covered;
    GridAction* action = nullptr;
    std::string current;
    float lastTime = -1;
    int mismatches = 0;
    for (const Row& row : kRows) {
        if (current != row.effect) {
            current = row.effect;
            const Effect* effect = effectNamed(all, current);
            ASSERT_NE(effect, nullptr) << current;
            covered.push_back(current);
            action = effect->make();
            ASSERT_NE(action, nullptr) << current;
            auto* node = NodeGrid::create();
            presetGridFor(action, node);
            // Seeded once per effect and not once per update. For an effect that draws while
            // updating, the values at a later time therefore depend on the updates before it, and
            // dropping or reordering times in the table would change them.
            if (effect->seed) std::srand(effect->seed);
            action->startWithTarget(node);
            // Forces an update for the first row of the new effect, even if its time equals the
            // last time of the effect before.
            lastTime = -1;
        }
        // One update serves all neighbouring rows of the same time. Updating per row would make
        // the random kinds draw again and move the points between two rows of one picture.
        if (row.t != lastTime) {
            action->update(row.t);
            lastTime = row.t;
        }
        const Vec3 v = pointOf(action, row);
        // The counter rises only after a failed comparison, and the limit of 20 holds back
        // messages, not counting, so the total checked at the end is complete.
        if (!(near(v.x, row.x) && near(v.y, row.y) && near(v.z, row.z)) && ++mismatches <= 20) {
            ADD_FAILURE() << row.effect << " t=" << row.t << " (" << row.column << ", " << row.row << ") corner "
                          << row.corner << ": got (" << v.x << ", " << v.y << ", " << v.z << "), expected (" << row.x
                          << ", " << row.y << ", " << row.z << ")";
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Finds effects of the list that have no rows. A name whose rows are split into two blocks
    // would be counted twice and fail here as well.
    EXPECT_EQ(covered.size(), all.size());
}

// Played backwards, every effect ends on the picture it shows at the start of a forward
// run. The generator is reseeded before the start and before every update, so the random
// kinds draw alike in both runs.
TEST_F(GridEffectTest, EveryEffectReversedEndsWhereTheForwardRunStarted) {
    constexpr unsigned int kSeed = 4242;
    for (const Effect& effect : effects()) {
        // Its lens effect and concavity are set after creation, and clones (which the
        // reverse plays) take only the creation parameters.
        if (std::string(effect.name) == "Lens3DConcave") continue;
        GridAction* forward = effect.make();
        auto* forwardNode = NodeGrid::create();
        presetGridFor(forward, forwardNode);
        std::srand(kSeed);
        forward->startWithTarget(forwardNode);
        std::srand(kSeed);
        // The reference picture. `forward` is not updated again, so its node still holds time 0
        // when the two are compared.
        forward->update(0);

        ActionInterval* backward = forward->reverse();
        ASSERT_NE(dynamic_cast<ReverseTime*>(backward), nullptr) << effect.name;
        EXPECT_EQ(backward->getDuration(), forward->getDuration());
        auto* backwardNode = NodeGrid::create();
        // presetGridFor takes the grid kind and size from a GridAction, which `backward` is not
        // typed as, so the forward action supplies them.
        presetGridFor(forward, backwardNode);
        std::srand(kSeed);
        backward->startWithTarget(backwardNode);
        // Time 1 backwards is time 0 forwards, and the two earlier steps show that nothing they
        // did to the grid remains in the final picture. Shattered tiles move at the first update
        // and then stay, which is why that update needs the same seed too.
        for (float t : {0.0f, 0.4f, 1.0f}) {
            std::srand(kSeed);
            backward->update(t);
        }
        // Compared without a tolerance: both runs have to reach the very same floats.
        EXPECT_EQ(verticesOf(backwardNode), verticesOf(forwardNode)) << effect.name;
        forward->stop();
        backward->stop();
    }
}

TEST_F(GridEffectTest, ThePageTurnsFullyWithoutNotANumber) {
    for (bool backwards : {false, true}) {
        auto* node = NodeGrid::create();
        PageTurn3D* turn = PageTurn3D::create(1, Size(16, 12));
        presetGridFor(turn, node);
        ActionInterval* action = backwards ? turn->reverse() : static_cast<ActionInterval*>(turn);
        action->startWithTarget(node);
        // Backwards, the first frame is the fully turned page; forwards the last.
        action->update(backwards ? 0.0f : 1.0f);
        const std::vector<Vec3> vertices = verticesOf(node);
        ASSERT_TRUE(allFinite(vertices));
        // Fully turned, the page has all its vertices at x = 0 and z = 0.5 exactly. Their y is
        // left unchecked.
        for (const Vec3& v : vertices) {
            EXPECT_EQ(v.x, 0.0f);
            EXPECT_EQ(v.z, 0.5f);
        }
        // Just short of the end, and times an overshooting easing gives.
        for (float t : {0.99999994f, 1.5f, -0.5f}) {
            // 0.99999994 is the largest float below 1, so it comes as close to the end as a time
            // can without being 1.
            turn->update(t);
            EXPECT_TRUE(allFinite(verticesOf(node))) << t;
        }
        action->stop();
    }
}

TEST_F(GridEffectTest, ShakingWithoutARangeLeavesTheGridAndTheGeneratorAlone) {
    std::srand(77);
    // The number that seed 77 gives first. After reseeding with 77, getting it again from
    // std::rand proves that nothing was drawn in between.
    const int firstDraw = std::rand();
    const std::function<GridAction*(int)> makers[] = {
        [](int range) { return Shaky3D::create(1, Size(3, 3), range, true); },
        [](int range) { return ShakyTiles3D::create(1, Size(3, 3), range, true); },
        [](int range) { return ShatteredTiles3D::create(1, Size(3, 3), range, true); },
    };
    for (const auto& make : makers) {
        // INT_MIN is the hardest of the three, as its negation does not fit into an int.
        for (int range : {0, -4, INT_MIN}) {
            GridAction* action = make(range);
            auto* node = NodeGrid::create();
            presetGridFor(action, node);
            // Copied before the start, so that it shows the grid as no action has touched it.
            const std::vector<Vec3> flat = verticesOf(node);
            std::srand(77);
            action->startWithTarget(node);
            action->update(0.5f);
            EXPECT_EQ(std::rand(), firstDraw) << range;
            EXPECT_EQ(verticesOf(node), flat) << range;
        }
        // The widest range draws without overflow and gives finite offsets.
        GridAction* action = make(INT_MAX);
        auto* node = NodeGrid::create();
        presetGridFor(action, node);
        action->startWithTarget(node);
        action->update(0.5f);
        EXPECT_TRUE(allFinite(verticesOf(node)));
    }
}

TEST_F(GridEffectTest, TurnOffTilesKeepsItsOrderForASeed) {
    // The tiles switched off at t = 0.5 for a run of `action` after the generator was
    // seeded with `before`.
    auto offTiles = [this](TurnOffTiles* action, unsigned int before) {
        auto* node = NodeGrid::create();
        presetGridFor(action, node);
        std::srand(before);
        action->startWithTarget(node);
        action->update(0.5f);
        std::vector<int> off;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 4; ++j) {
                const Quad3 q = action->getTile(Vec2(static_cast<float>(i), static_cast<float>(j)));
                // A flat tile has its tr at least one cell, 96 x 80 pixels, from the origin, so a
                // tr at (0, 0) means the tile is off. The index is column * 4 + row, for example
                // 11 for tile (2, 3).
                if (q.tr.x == 0 && q.tr.y == 0) off.push_back(i * 4 + j);
            }
        action->update(1);
        for (const Vec3& v : verticesOf(node)) EXPECT_EQ(v, Vec3::ZERO);
        // Going back in time has to switch tiles on again, not just off.
        action->update(0);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 4; ++j) {
                const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
                EXPECT_EQ(action->getTile(pos).tr, action->getOriginalTile(pos).tr);
            }
        return off;
    };
    const std::vector<int> first = offTiles(TurnOffTiles::create(1, Size(5, 4)), 1);
    // Half of the 20 tiles at half the time.
    EXPECT_EQ(first.size(), 10u);
    // The generator stands elsewhere before each of these runs, seeded with 1, 2 and 3, yet the
    // order is the same: without a seed, or with 0, the action does not depend on where the
    // generator stood.
    EXPECT_EQ(offTiles(TurnOffTiles::create(1, Size(5, 4)), 2), first);
    EXPECT_EQ(offTiles(TurnOffTiles::create(1, Size(5, 4), 0), 3), first);
    // Not reseeded: the order follows wherever the generator stands.
    EXPECT_EQ(offTiles(TurnOffTiles::create(1, Size(5, 4), 0xFFFFFFFF), 0), first);
    // With 0xFFFFFFFF the outside seed decides: 0 gave the usual order above, and 12345 gives
    // another.
    EXPECT_NE(offTiles(TurnOffTiles::create(1, Size(5, 4), 0xFFFFFFFF), 12345), first);
}

TEST_F(GridEffectTest, ShatteredTilesShatterOnceInTheObjectsLife) {
    ShatteredTiles3D* action = ShatteredTiles3D::create(1, Size(4, 4), 6, true);
    auto* node = NodeGrid::create();
    GridBase* grid = presetGridFor(action, node);
    const std::vector<Vec3> flat = grid->getVertices();
    action->startWithTarget(node);
    // The first update moves the tiles, whatever its time, and the later one at 0.7 has to leave
    // them where they are.
    action->update(0);
    const std::vector<Vec3> shattered = grid->getVertices();
    EXPECT_NE(shattered, flat);
    action->update(0.7f);
    EXPECT_EQ(grid->getVertices(), shattered);
    // A second run over a fresh grid leaves it flat; a clone shatters again.
    auto* again = NodeGrid::create();
    GridBase* fresh = presetGridFor(action, again);
    // Starting again does not reset the action's record of having shattered, so even a new grid on
    // a new node stays flat.
    action->startWithTarget(again);
    action->update(0);
    EXPECT_EQ(fresh->getVertices(), flat);
    ShatteredTiles3D* clone = action->clone();
    // The clone's start takes the grid as it is only with a reuse count of 1, so the count is set
    // again. The grid was just found flat, so any change afterwards comes from the clone.
    fresh->setReuseGrid(1);
    clone->startWithTarget(again);
    clone->update(0);
    EXPECT_NE(fresh->getVertices(), flat);
}

TEST_F(GridEffectTest, ShuffledTilesMoveInWholePixels) {
    // A 1 x 1 shuffle draws one number and never moves its tile.
    std::srand(5);
    // Steps past the first number of seed 5 to learn the second. If the start seeds with 5 and
    // draws once, the next std::rand after it returns this number.
    std::rand();
    const int second = std::rand();
    ShuffleTiles* single = ShuffleTiles::create(1, Size(1, 1), 5);
    auto* node = NodeGrid::create();
    GridBase* grid = presetGridFor(single, node);
    const std::vector<Vec3> flat = grid->getVertices();
    single->startWithTarget(node);
    EXPECT_EQ(std::rand(), second);
    EXPECT_TRUE(single->getDelta(Size(0, 0)).equals(Size(0, 0)));
    single->update(1);
    EXPECT_EQ(grid->getVertices(), flat);

    // On cells 480 / 7 pixels wide, a tile a cell to the right at t = 0.5 moves by the
    // whole part of half a cell.
    ShuffleTiles* shuffle = ShuffleTiles::create(1, Size(7, 2), 1);
    auto* seven = NodeGrid::create();
    presetGridFor(shuffle, seven);
    shuffle->startWithTarget(seven);
    // A tile filled by hand, half a cell to the right, keeps the check independent of the order
    // the shuffle came to.
    Tile tile{Vec2(0.5f, 0), Vec2::ZERO, Size(1, 0)};
    shuffle->placeTile(Vec2(0, 0), &tile);
    const float step = 480.0f / 7;
    // A cell is 68.57 pixels wide, half of it is 34.29, and the tile moves by 34.
    EXPECT_EQ(shuffle->getTile(Vec2(0, 0)).bl.x, std::trunc(0.5f * step));
}

TEST_F(GridEffectTest, FadeOutEdgesOfTheFront) {
    struct Case {
        // The maker returns the base pointer, through which the other three kinds can be run by
        // the same loop.
        std::function<FadeOutTRTiles*()> make;
        float t;
        Vec2 tile;
        const char* state;  // "whole", "off" or "shrunk"
    };
    const Size size(4, 4);
    // By the measure given for the (2, 2) case, tile (3, 3) at time 1 has 6 / 8 = 0.75 and is
    // shrunk, (0, 0) has 0 and is off, and 1 or more leaves a tile whole. At time 0 the divisor is
    // 0, and the tile still has to come out whole.
    const Case cases[] = {
        {[size] { return FadeOutTRTiles::create(1, size); }, 0, Vec2(3, 3), "whole"},
        {[size] { return FadeOutTRTiles::create(1, size); }, 1, Vec2(0, 0), "off"},
        {[size] { return FadeOutTRTiles::create(1, size); }, 1, Vec2(3, 3), "shrunk"},
        // Distance exactly 1: (2 + 2) / (8 t) with t = 0.5.
        {[size] { return FadeOutTRTiles::create(1, size); }, 0.5f, Vec2(2, 2), "whole"},
        {[size] { return FadeOutBLTiles::create(1, size); }, 1, Vec2(0, 0), "whole"},
        {[size] { return FadeOutBLTiles::create(1, size); }, 1, Vec2(2, 1), "off"},
        {[size] { return FadeOutBLTiles::create(1, size); }, 0.3f, Vec2(0, 0), "whole"},
        {[size] { return FadeOutUpTiles::create(1, size); }, 1, Vec2(2, 0), "off"},
        {[size] { return FadeOutDownTiles::create(1, size); }, 1, Vec2(3, 0), "whole"},
        {[size] { return FadeOutDownTiles::create(1, size); }, 1, Vec2(3, 1), "off"},
    };
    for (const Case& c : cases) {
        FadeOutTRTiles* action = c.make();
        auto* node = NodeGrid::create();
        presetGridFor(action, node);
        action->startWithTarget(node);
        action->update(c.t);
        const Quad3 now = action->getTile(c.tile);
        const Quad3 original = action->getOriginalTile(c.tile);
        // Both corners are needed: the bl of tile (0, 0) lies at the origin when whole and when
        // off, so its tr tells the two apart. Whatever is neither counts as shrunk.
        const std::string state = now.bl == original.bl && now.tr == original.tr ? "whole"
                                  : now.bl == Vec3::ZERO && now.tr == Vec3::ZERO ? "off"
                                                                                  : "shrunk";
        EXPECT_EQ(state, c.state) << c.t << " (" << c.tile.x << ", " << c.tile.y << ")";
    }
}

TEST_F(GridEffectTest, LensIsWorkedOutOnlyWhenItsPositionChanges) {
    Lens3D* lens = Lens3D::create(1, Size(4, 4), Vec2(-1, -1), 300);
    auto* node = NodeGrid::create();
    GridBase* grid = presetGridFor(lens, node);
    lens->startWithTarget(node);
    lens->update(0.5f);  // dirty from creation, also at (-1, -1)
    const std::vector<Vec3> first = grid->getVertices();
    EXPECT_GT(first[static_cast<size_t>(0)].z, 0);  // vertex (0, 0) lies inside the lens

    // Neither setter makes the lens be worked out again, and setting the position it already has
    // does not either, so the update at 0.6 leaves the old picture.
    lens->setConcave(true);
    lens->setLensEffect(2);
    lens->setPosition(Vec2(-1, -1));  // the same place: nothing to do
    lens->update(0.6f);
    EXPECT_EQ(grid->getVertices(), first);

    lens->setPosition(Vec2(240, 160));
    lens->update(0.7f);
    EXPECT_NE(grid->getVertices(), first);
    // Vertex (1, 1) lies at pixel (120, 80), about 144 from the new centre and so within the
    // radius of 300. Its negative z shows that the concavity set earlier takes effect with the
    // move.
    EXPECT_LT(lens->getVertex(Vec2(1, 1)).z, 0);  // concave now
    // The vertex right at the lens keeps its z.
    EXPECT_EQ(lens->getVertex(Vec2(2, 2)).z, 0);
}

TEST_F(GridEffectTest, FlipAtHalfTimeFollowsTheQuarterTurn) {
    FlipX3D* flip = FlipX3D::create(1);
    auto* node = NodeGrid::create();
    presetGridFor(flip, node);
    flip->startWithTarget(node);
    flip->update(0.5f);
    // dx = 480 - 480 cos(pi / 4) and dz = floor(480 / 4).
    const float dx = 480 - std::cos(3.1415927f * 0.5f * 0.5f) * 480;
    EXPECT_FLOAT_EQ(flip->getVertex(Vec2(0, 0)).x, dx);
    EXPECT_EQ(flip->getVertex(Vec2(0, 0)).z, 120);
    // The opposite edge goes the same distance the other way, as the picture turns about its
    // middle.
    EXPECT_EQ(flip->getVertex(Vec2(1, 1)).z, -120);
    flip->update(1);
    // Mirrored: the left edge is where the right one was, one pixel toward the viewer.
    EXPECT_NEAR(flip->getVertex(Vec2(0, 0)).x, 480, 1e-3);
    EXPECT_NEAR(flip->getVertex(Vec2(1, 0)).x, 0, 1e-3);
    EXPECT_EQ(flip->getVertex(Vec2(0, 0)).z, 1);
}

}  // namespace
}  // namespace stage::test
