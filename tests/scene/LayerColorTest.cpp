/*
 * Checks a solid-colour layer at two levels: the corner positions and colours it keeps in memory,
 * and the pixels it leaves on the surface. The drawing tests go through drawOn, which clears the
 * 16 x 16 surface and renders one frame, and then compare readPixel with a value computed by
 * blendBytes or written out by hand. The fixture gets its view, projection and matrix link from
 * LayerDrawTest, so a layer of the window's size measures 16 by 16.
 */
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/scene/LayerColor.h"
#include "tests/scene/LayerDrawSupport.h"

#include <gtest/gtest.h>

namespace stage {
namespace {

using test::blendBytes;
using test::Pixel;
using test::PixelNear;

const Pixel kBlue = {0, 0, 255, 255};

// Corners are stored in triangle strip order: lower left, lower right, upper left, upper right.
// The content size is compared too, because both have to change together.
void expectCorners(const LayerColor* layer, float w, float h) {
    const Vec2* v = layer->getSquareVertices();
    EXPECT_EQ(v[0], Vec2(0, 0));
    EXPECT_EQ(v[1], Vec2(w, 0));
    EXPECT_EQ(v[2], Vec2(0, h));
    EXPECT_EQ(v[3], Vec2(w, h));
    EXPECT_TRUE(layer->getContentSize().equals(Size(w, h)));
}

void expectAllColors(const LayerColor* layer, const Color4F& color) {
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Color4F& c = layer->getSquareColors()[i];
        EXPECT_FLOAT_EQ(c.r, color.r);
        EXPECT_FLOAT_EQ(c.g, color.g);
        EXPECT_FLOAT_EQ(c.b, color.b);
        EXPECT_FLOAT_EQ(c.a, color.a);
    }
}

class LayerColorTest : public test::LayerDrawTest {};

TEST_F(LayerColorTest, CreateIsTransparentBlackOfTheWindowsSize) {
    LayerColor* layer = LayerColor::create();
    ASSERT_NE(layer, nullptr);
    expectCorners(layer, 16, 16);
    expectAllColors(layer, Color4F(0, 0, 0, 0));
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(layer->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    layer->setTag(9);
    EXPECT_EQ(layer->getDescription(), "<LayerColor | Tag = 9>");

    LayerColor* windowSized = LayerColor::create(Color4B(10, 20, 30, 40));
    expectCorners(windowSized, 16, 16);
    // The vertex colours are the bytes divided by 255, with the opacity 40 as alpha, while
    // getColor and getOpacity below still give the bytes.
    expectAllColors(windowSized, Color4F(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 40 / 255.0f));
    EXPECT_EQ(windowSized->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(windowSized->getOpacity(), 40);
}

TEST_F(LayerColorTest, SizeChangesMoveTheCorners) {
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 100, 50);
    expectCorners(layer, 100, 50);
    struct Step {
        void (*change)(LayerColor*);
        float w, h;
    };
    // The steps run one after another on the same layer, so an expected size includes what the
    // earlier steps left: changeHeight(7) after changeWidth(30) gives 30 x 7. The last step
    // collapses all four corners into the origin.
    const Step steps[] = {
        {[](LayerColor* l) { l->changeWidth(30); }, 30, 50},
        {[](LayerColor* l) { l->changeHeight(7); }, 30, 7},
        {[](LayerColor* l) { l->changeWidthAndHeight(4, 5); }, 4, 5},
        {[](LayerColor* l) { l->setContentSize(Size(0, 0)); }, 0, 0},
    };
    for (const Step& step : steps) {
        step.change(layer);
        SCOPED_TRACE(testing::Message() << step.w << " x " << step.h);
        expectCorners(layer, step.w, step.h);
    }
}

TEST_F(LayerColorTest, DrawsAHalfTransparentRectangleFromItsLowerLeftCorner) {
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 8, 4);
    layer->setPosition(Vec2(2, 3));
    drawOn(layer, kBlue);

    // Alpha goes through the same factors as the colours. With 128/255 as the source share, red
    // over blue becomes (128, 0, 127, 191), where the last value is 128 * 128/255 + 255 * 127/255.
    const Pixel inside = blendBytes({255, 0, 0, 128}, kBlue, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Position (2, 3) and size 8 x 4 cover x from 2 to 9 and y from 3 to 6. The four extreme
    // pixels catch an edge that is off by one.
    for (auto [x, y] : {std::pair{2, 3}, {9, 3}, {2, 6}, {9, 6}, {5, 5}}) {
        SCOPED_TRACE(testing::Message() << "inside " << x << "," << y);
        EXPECT_TRUE(PixelNear(readPixel(x, y), inside));
    }
    // One pixel past the left, right, lower and upper edges, then a far corner; all must still
    // show the clear colour.
    for (auto [x, y] : {std::pair{1, 3}, {10, 3}, {2, 2}, {2, 7}, {15, 15}}) {
        SCOPED_TRACE(testing::Message() << "outside " << x << "," << y);
        EXPECT_TRUE(PixelNear(readPixel(x, y), kBlue));
    }
    // One strip of four vertices.
    EXPECT_EQ(renderer()->getDrawnBatches(), 1);
    EXPECT_EQ(renderer()->getDrawnVertices(), 4);
}

struct BlendCase {
    // Becomes the suffix of the test's name, so it must be unique within the suite and made of
    // letters, digits or underscores.
    const char* name;
    BlendFunc blend;
};

class LayerColorBlendTest : public LayerColorTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(LayerColorBlendTest, DrawsWithItsBlendFunction) {
    const BlendCase& c = GetParam();
    // Fully transparent white tells source factors apart: GL_ONE still adds white, GL_SRC_ALPHA
    // adds nothing.
    for (const Pixel& color : {Pixel{255, 0, 0, 128}, Pixel{51, 204, 0, 255}, Pixel{255, 255, 255, 0}}) {
        SCOPED_TRACE(testing::Message() << int(color[0]) << "," << int(color[1]) << "," << int(color[2]) << ","
                                        << int(color[3]));
        LayerColor* layer = LayerColor::create(Color4B(color[0], color[1], color[2], color[3]), 16, 16);
        layer->setBlendFunc(c.blend);
        EXPECT_EQ(layer->getBlendFunc(), c.blend);
        drawOn(layer, kBlue);
        // The expected value uses the case's own factor pair. blendBytes treats a factor it has no
        // branch for as zero, so a case with a new factor needs a branch there first.
        EXPECT_TRUE(PixelNear(readPixel(8, 8), blendBytes(color, kBlue, c.blend.src, c.blend.dst)));
    }
}

INSTANTIATE_TEST_SUITE_P(Functions, LayerColorBlendTest,
                         ::testing::Values(BlendCase{"Disable", BlendFunc::DISABLE},
                                           BlendCase{"Premultiplied", BlendFunc::ALPHA_PREMULTIPLIED},
                                           BlendCase{"NonPremultiplied", BlendFunc::ALPHA_NON_PREMULTIPLIED},
                                           BlendCase{"Additive", BlendFunc::ADDITIVE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerColorTest, ColorAndOpacityCascadeFromTheParent) {
    Node* parent = Node::create();
    LayerColor* layer = LayerColor::create(Color4B(0, 255, 200, 255), 16, 16);
    // With this function the surface takes the layer's colour unmixed, so the pixel can be
    // compared directly with the corner colours, alpha included.
    layer->setBlendFunc(BlendFunc::DISABLE);
    parent->addChild(layer);
    parent->setColor(Color3B(255, 128, 255));
    parent->setOpacity(128);
    // Each channel is the layer's own value times the parent's over 255: green 255 * 128/255 =
    // 128, blue 200 * 255/255 = 200, opacity 255 * 128/255 = 128.
    expectAllColors(layer, Color4F(0, 128 / 255.0f, 200 / 255.0f, 128 / 255.0f));
    drawOn(parent);
    EXPECT_TRUE(PixelNear(readPixel(3, 12), Pixel{0, 128, 200, 128}));

    // The layer's own opacity and colour.
    layer->setOpacity(64);
    layer->setColor(Color3B(255, 255, 0));
    // The parent's tint still applies to the new values: opacity 64 * 128/255 is about 32.1 and is
    // kept as 32, and green 255 becomes 128.
    expectAllColors(layer, Color4F(1, 128 / 255.0f, 0, 32 / 255.0f));
    drawOn(parent);
    EXPECT_TRUE(PixelNear(readPixel(3, 12), Pixel{255, 128, 0, 32}));
}

TEST_F(LayerColorTest, CornersAreMovedToWorldSpaceWhileVisiting) {
    Node* parent = Node::create();
    parent->setPosition(Vec2(1, 2));
    LayerColor* layer = LayerColor::create(Color4B(255, 255, 255, 255), 4, 3);
    layer->setPosition(Vec2(5, 6));
    layer->setPositionZ(0.5f);
    parent->addChild(layer);
    drawOn(parent);
    // drawOn starts from the identity matrix, so the first corner is the sum of both positions: x
    // = 1 + 5 and y = 2 + 6. The other corners add the width 4 and the height 3.
    const Vec3* world = layer->getNoMVPVertices();
    // The corners start at the layer's z as well, on top of its transform's.
    EXPECT_EQ(world[0], Vec3(6, 8, 1));
    EXPECT_EQ(world[1], Vec3(10, 8, 1));
    EXPECT_EQ(world[2], Vec3(6, 11, 1));
    EXPECT_EQ(world[3], Vec3(10, 11, 1));
    EXPECT_TRUE(PixelNear(readPixel(6, 8), Pixel{255, 255, 255, 255}));
    EXPECT_TRUE(PixelNear(readPixel(5, 8), Pixel{0, 0, 0, 0}));
}

// Both layers are opaque and cover the whole surface, so the middle pixel shows whichever command
// ran last.
TEST_F(LayerColorTest, CommandsFollowTheGlobalZOrder) {
    Node* root = Node::create();
    LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 16, 16);
    LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 255), 16, 16);
    root->addChild(red);
    root->addChild(green);  // drawn after red among siblings
    drawOn(root);
    EXPECT_TRUE(PixelNear(readPixel(8, 8), Pixel{0, 255, 0, 255}));

    red->setGlobalZOrder(1);  // now red's command runs last
    drawOn(root);
    EXPECT_TRUE(PixelNear(readPixel(8, 8), Pixel{255, 0, 0, 255}));
}

}  // namespace
}  // namespace stage
