/*
 * Checks how a gradient turns its two colours, opacities and direction into four corner colours,
 * and that drawn pixels run evenly between them. The corner tests call a setter and read
 * getSquareColors straight away, without drawing, so the layer has to recompute its corners inside
 * the setter. The drawing tests sample pixel centres on the 16 x 16 surface of LayerDrawTest.
 */
#include "stage/scene/LayerGradient.h"
#include "tests/scene/LayerDrawSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace stage {
namespace {

using test::Pixel;
using test::PixelNear;

const Color4B kRed(255, 0, 0, 255);
const Color4B kBlue(0, 0, 255, 255);

// Here t is the share of the start colour, not the distance from it: 1 gives start and 0 gives
// end. With red 200 at the start and 0 at the end, t = 0.5 gives 100.
Color4F mix(const Color4F& start, const Color4F& end, float t) {
    return Color4F(end.r + (start.r - end.r) * t, end.g + (start.g - end.g) * t, end.b + (start.b - end.b) * t,
                   end.a + (start.a - end.a) * t);
}

// The tolerance is far below one byte step (1/255, about 0.0039), so a corner that is wrong by a
// single byte value fails.
void expectColor(const Color4F& actual, const Color4F& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5);
    EXPECT_NEAR(actual.g, expected.g, 1e-5);
    EXPECT_NEAR(actual.b, expected.b, 1e-5);
    EXPECT_NEAR(actual.a, expected.a, 1e-5);
}

// The start share of each corner, in strip order (0, 0), (w, 0), (0, h), (w, h).
struct VectorCase {
    Vec2 vector;
    bool compressed;
    float t[4];
};

class LayerGradientTest : public test::LayerDrawTest {};

class LayerGradientVectorTest : public LayerGradientTest, public ::testing::WithParamInterface<VectorCase> {};

TEST_P(LayerGradientVectorTest, CornersInterpolateAlongTheVector) {
    const VectorCase& c = GetParam();
    // The two colours differ in all four channels, so a channel that is swapped or left out shows
    // up.
    const Color4B start(200, 100, 0, 255);
    const Color4B end(0, 50, 250, 128);
    // No case uses the vector (5, 5), so getVector can match only if setVector stored the new one.
    LayerGradient* layer = LayerGradient::create(start, end, Vec2(5, 5));
    layer->setCompressedInterpolation(c.compressed);
    layer->setVector(c.vector);
    EXPECT_EQ(layer->getVector(), c.vector);
    EXPECT_EQ(layer->isCompressedInterpolation(), c.compressed);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        expectColor(layer->getSquareColors()[i], mix(Color4F(start), Color4F(end), c.t[i]));
    }
}

// Take corners at -1 or 1 on each axis and project them on the vector. Compressed, the largest
// projection m sets the range and the share is (m - p) / 2m: for (2, 1) the projections are -3, 1,
// -1 and 3, giving 1, 1/3, 2/3 and 0. Uncompressed, the range is the half diagonal, so for (0, -1)
// a top corner gets 0.5 + 1 / (2 * sqrt(2)) = 0.8535534. The length does not matter, as (0, -3)
// shows.
INSTANTIATE_TEST_SUITE_P(
    Vectors, LayerGradientVectorTest,
    ::testing::Values(
        // Top to bottom: the top corners are the start, the bottom ones the end.
        VectorCase{Vec2(0, -1), true, {0, 0, 1, 1}},
        VectorCase{Vec2(0, -3), true, {0, 0, 1, 1}},
        VectorCase{Vec2(0, -1), false, {0.1464466f, 0.1464466f, 0.8535534f, 0.8535534f}},
        // Left to right.
        VectorCase{Vec2(1, 0), true, {1, 0, 1, 0}},
        // Diagonals reach the full colours either way.
        VectorCase{Vec2(1, 1), true, {1, 0.5f, 0.5f, 0}},
        VectorCase{Vec2(1, 1), false, {1, 0.5f, 0.5f, 0}},
        // Compression stretches any direction to the extreme corners.
        VectorCase{Vec2(2, 1), true, {1, 1 / 3.0f, 2 / 3.0f, 0}}));

TEST_F(LayerGradientTest, DefaultsAndDescription) {
    LayerGradient* layer = LayerGradient::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getStartColor(), Color3B(0, 0, 0));
    EXPECT_EQ(layer->getEndColor(), Color3B(0, 0, 0));
    EXPECT_EQ(layer->getStartOpacity(), 255);
    EXPECT_EQ(layer->getEndOpacity(), 255);
    EXPECT_EQ(layer->getVector(), Vec2(0, -1));
    EXPECT_TRUE(layer->isCompressedInterpolation());
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_TRUE(layer->getContentSize().equals(Size(16, 16)));
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    layer->setTag(2);
    EXPECT_EQ(layer->getDescription(), "<LayerGradient | Tag = 2>");

    LayerGradient* twoColors = LayerGradient::create(Color4B(1, 2, 3, 40), Color4B(5, 6, 7, 80));
    EXPECT_EQ(twoColors->getStartColor(), Color3B(1, 2, 3));
    EXPECT_EQ(twoColors->getEndColor(), Color3B(5, 6, 7));
    EXPECT_EQ(twoColors->getStartOpacity(), 40);
    EXPECT_EQ(twoColors->getEndOpacity(), 80);
    EXPECT_EQ(twoColors->getVector(), Vec2(0, -1));
}

TEST_F(LayerGradientTest, WithoutDirectionIsSolidStart) {
    LayerGradient* layer = LayerGradient::create(Color4B(10, 20, 30, 255), Color4B(200, 200, 200, 100));
    // A zero vector gives nothing to interpolate along, so the corners take the start colour with
    // its alpha 255, and nothing of the end's 100.
    layer->setVector(Vec2(0, 0));
    for (int i = 0; i < 4; ++i) expectColor(layer->getSquareColors()[i], Color4F(Color4B(10, 20, 30, 255)));
}

TEST_F(LayerGradientTest, SettersRecolourTheCorners) {
    LayerGradient* layer = LayerGradient::create(kRed, kBlue);
    // Fetched once and read after each setter, so the layer must update this array in place. With
    // the default vector, corners 0 and 1 (bottom) hold the end and corners 2 and 3 (top) the
    // start.
    const Color4F* corners = layer->getSquareColors();

    layer->setEndColor(Color3B(0, 255, 0));
    expectColor(corners[0], Color4F(0, 1, 0, 1));
    layer->setStartColor(Color3B(255, 255, 0));
    EXPECT_EQ(layer->getColor(), Color3B(255, 255, 0));
    expectColor(corners[3], Color4F(1, 1, 0, 1));
    layer->setStartOpacity(51);
    // Opacities become alpha as bytes over 255: 51 gives 0.2, and 102 below gives 0.4.
    expectColor(corners[2], Color4F(1, 1, 0, 0.2f));
    layer->setEndOpacity(102);
    expectColor(corners[1], Color4F(0, 1, 0, 0.4f));

    // The node's opacity scales both ends.
    layer->setOpacity(128);
    // About 0.502, so the start's alpha falls from 0.2 to about 0.1 and the end's from 0.4 to
    // about 0.2, while the colours stay unscaled.
    const float f = 128 / 255.0f;
    expectColor(corners[2], Color4F(1, 1, 0, 51 * f / 255));
    expectColor(corners[0], Color4F(0, 1, 0, 102 * f / 255));
}

TEST_F(LayerGradientTest, StartColourCascadesButNotTheEnd) {
    Node* parent = Node::create();
    // Both ends are white, so a tint at either one would be visible.
    LayerGradient* layer = LayerGradient::create(Color4B(255, 255, 255, 255), Color4B(255, 255, 255, 255));
    parent->addChild(layer);
    parent->setColor(Color3B(255, 0, 0));
    expectColor(layer->getSquareColors()[2], Color4F(1, 0, 0, 1));  // top: start, tinted
    expectColor(layer->getSquareColors()[0], Color4F(1, 1, 1, 1));  // bottom: end, as set
}

TEST_F(LayerGradientTest, DrawsRedTopToBlueBottom) {
    struct Case {
        Vec2 vector;
        bool alongX;  // the colour changes with x (start at the left)
    };
    for (const Case& c : {Case{Vec2(0, -1), false}, Case{Vec2(1, 0), true}}) {
        SCOPED_TRACE(c.alongX ? "left to right" : "top to bottom");
        LayerGradient* layer = LayerGradient::create(kRed, kBlue, c.vector);
        drawOn(layer);
        // Here a steps along the axis on which the colour is constant, and b samples the gradient
        // at both edges and near the middle.
        for (int a = 0; a < kWidth; a += 5) {
            for (int b : {0, 7, 15}) {
                const int x = c.alongX ? b : a;
                const int y = c.alongX ? a : b;
                // Share of the start colour at the pixel's centre.
                const double along = (b + 0.5) / 16;
                // For (0, -1) the start is at the top, where y is large; for (1, 0) it is at the
                // left, where x is small, hence the reversal. In the top row along is 15.5/16,
                // which gives red 247 and blue 8.
                const double t = c.alongX ? 1 - along : along;
                const Pixel expected = {static_cast<uint8_t>(std::lround(255 * t)), 0,
                                        static_cast<uint8_t>(std::lround(255 * (1 - t))), 255};
                SCOPED_TRACE(testing::Message() << x << "," << y);
                EXPECT_TRUE(PixelNear(readPixel(x, y), expected, 3));
            }
        }
    }
}

TEST_F(LayerGradientTest, OpacityRunsFromStartToEnd) {
    LayerGradient* layer = LayerGradient::create(Color4B(255, 255, 255, 255), Color4B(255, 255, 255, 0));
    // Blending by source alpha would also darken the white over the clear background; unblended,
    // the alpha can be read by itself.
    layer->setBlendFunc(BlendFunc::DISABLE);
    drawOn(layer);
    // Row 15 has its centre at 15.5/16 of the height, so alpha is about 247; row 0 is at 0.5/16,
    // about 8.
    EXPECT_TRUE(PixelNear(readPixel(4, 15), Pixel{255, 255, 255, static_cast<uint8_t>(std::lround(255 * 15.5 / 16))}, 3));
    EXPECT_TRUE(PixelNear(readPixel(4, 0), Pixel{255, 255, 255, static_cast<uint8_t>(std::lround(255 * 0.5 / 16))}, 3));
}

}  // namespace
}  // namespace stage
