/*
 * Draws atlas nodes on a small surface and reads the pixels back, and checks the values a node
 * works out when it is initialised: tiles per row and column, blend function and colour handling.
 * A small subclass writes the quads itself, so a test can fill more of them than it asks to draw.
 * The last test gives the initialiser bad arguments and makes sure that a node which failed still
 * draws nothing. Content scale is a setting of the shared director, so the test that changes it
 * sets it back.
 */
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/scene/AtlasNode.h"
#include "DrawingTestSupport.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kClear{0, 0, 0, 0};

// Fills `filled` quads in a row, 4 points each, alternating the texture's left (red) and
// right (green) halves.
class RowAtlas : public AtlasNode {
public:
    // Must not exceed the capacity given to initWithTexture, since the loop below writes straight
    // into the atlas's array without a bounds check.
    int filled = 0;
    void updateAtlasValues() override {
        V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
        for (int i = 0; i < filled; ++i) {
            V3F_C4B_T2F_Quad& q = quads[i];
            const float x = 4.0f * static_cast<float>(i);
            // Even quads start at 0 and odd ones at 0.5. Quad 1 gets x = 4 and u = 0.5, so it
            // covers 4 to 8 with the green half.
            const float u = (i % 2) * 0.5f;
            q.bl.vertices = Vec3(x, 0, 0);
            q.br.vertices = Vec3(x + 4, 0, 0);
            q.tl.vertices = Vec3(x, 4, 0);
            q.tr.vertices = Vec3(x + 4, 4, 0);
            q.bl.texCoords = Tex2F(u, 1);
            q.br.texCoords = Tex2F(u + 0.5f, 1);
            q.tl.texCoords = Tex2F(u, 0);
            q.tr.texCoords = Tex2F(u + 0.5f, 0);
            q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = Color4B(255, 255, 255, 255);
        }
        // Writing through getQuads does not change the atlas's count. Adding the difference brings
        // it to exactly `filled`, so a repeated call adds 0.
        _textureAtlas->increaseTotalQuadsWith(filled - _textureAtlas->getTotalQuads());
    }
};

class AtlasNodeTest : public DrawingTest {
protected:
    static Texture2D* halves() {
        return texture(8, 4, [](int x, int) { return x < 4 ? Color4B(255, 0, 0, 255) : Color4B(0, 255, 0, 255); });
    }
};

TEST_F(AtlasNodeTest, DrawsTheFirstQuadsAsOneCommand) {
    auto* node = new RowAtlas();
    node->autorelease();
    ASSERT_TRUE(node->initWithTexture(halves(), 4, 4, 4));
    ASSERT_NE(node->getGLProgramState(), nullptr) << "the program is set by the initialiser";
    EXPECT_EQ(node->getGLProgramState()->getGLProgram(),
              GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP)
                  ->getGLProgram());
    node->filled = 4;
    // Has to follow the assignment above, as the quads are built from `filled` at the time of the
    // call.
    node->updateAtlasValues();
    node->setQuadsToDraw(3);

    drawOn(node);
    EXPECT_EQ(renderer()->getDrawnBatches(), 1);
    EXPECT_EQ(renderer()->getDrawnVertices(), 3 * 6);  // counted as indices
    // Each sample is the middle of a quad: quad i covers 4i to 4i + 4, giving 2, 6, 10 and 14. The
    // last sample, at height 6, lies above the row.
    EXPECT_TRUE(PixelNear(readPixel(2, 2), kRed));
    EXPECT_TRUE(PixelNear(readPixel(6, 2), kGreen));
    EXPECT_TRUE(PixelNear(readPixel(10, 2), kRed));
    EXPECT_TRUE(PixelNear(readPixel(14, 2), kClear)) << "the fourth quad is filled but not drawn";
    EXPECT_TRUE(PixelNear(readPixel(2, 6), kClear));

    // More than the atlas holds draws what it holds, and nothing beyond.
    node->setQuadsToDraw(1000);
    drawOn(node);
    EXPECT_EQ(renderer()->getDrawnVertices(), 4 * 6);
    EXPECT_TRUE(PixelNear(readPixel(14, 2), kGreen));

    node->setQuadsToDraw(0);
    drawOn(node);
    // With tolerance 0 every pixel has to be clear, so nothing of the previous drawing may remain
    // either.
    EXPECT_EQ(countNear(kClear, 0), kWidth * kHeight);
}

TEST_F(AtlasNodeTest, CountsTilesByTruncation) {
    struct Case {
        int w, h, perRow, perColumn;
    };
    // 105 / 10 and 70 / 16 drop their remainders to give 10 and 4. A texture smaller than one tile
    // counts 0 both ways and is still accepted.
    for (const Case& c : {Case{100, 64, 10, 4}, Case{105, 70, 10, 4}, Case{9, 15, 0, 0}}) {
        auto* node = new AtlasNode();
        node->autorelease();
        ASSERT_TRUE(node->initWithTexture(solid(c.w, c.h, Color4B(255, 255, 255, 255)), 10, 16, 1));
        EXPECT_EQ(node->getItemsPerRow(), c.perRow) << c.w << "x" << c.h;
        EXPECT_EQ(node->getItemsPerColumn(), c.perColumn) << c.w << "x" << c.h;
    }
}

TEST_F(AtlasNodeTest, IgnoringTheContentScaleCountsPixels) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    Texture2D* texture = solid(100, 64, Color4B(255, 255, 255, 255));  // 50 x 32 points
    auto* node = new AtlasNode();
    node->autorelease();
    ASSERT_TRUE(node->initWithTexture(texture, 10, 16, 1));
    // 50 / 10 = 5 and 32 / 16 = 2 in points; with the scale ignored, 100 / 10 = 10 and 64 / 16 = 4
    // in pixels.
    EXPECT_EQ(node->getItemsPerRow(), 5);
    EXPECT_EQ(node->getItemsPerColumn(), 2);
    node->setIgnoreContentScaleFactor(true);
    EXPECT_EQ(node->getItemsPerRow(), 5) << "only at the next initialisation";
    ASSERT_TRUE(node->initWithTexture(texture, 10, 16, 1));
    EXPECT_EQ(node->getItemsPerRow(), 10);
    EXPECT_EQ(node->getItemsPerColumn(), 4);
    Director::getInstance()->setContentScaleFactor(1.0f);
}

TEST_F(AtlasNodeTest, BlendAndColourFollowThePremultipliedFlag) {
    auto* plain = new AtlasNode();
    plain->autorelease();
    ASSERT_TRUE(plain->initWithTexture(solid(8, 8, Color4B(255, 255, 255, 255)), 4, 4, 1));
    EXPECT_EQ(plain->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(plain->isOpacityModifyRGB());
    plain->setOpacity(128);
    plain->setColor(Color3B(255, 255, 255));
    EXPECT_EQ(plain->getDisplayedColor(), Color3B(255, 255, 255));

    // The final argument marks the texture as premultiplied, the one difference from the plain
    // case above.
    Texture2D* premultiplied = makeTestTexture(8, 8, [](int, int) { return Color4B(255, 255, 255, 255); }, true);
    auto* node = new AtlasNode();
    node->autorelease();
    ASSERT_TRUE(node->initWithTexture(premultiplied, 4, 4, 1));
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(node->isOpacityModifyRGB());
    node->setOpacity(128);
    node->setColor(Color3B(255, 255, 255));
    // Opacity scales the displayed colour, 255 * 128 / 255 = 128, while getColor still returns the
    // colour as set. That is why full opacity can bring back 255 below.
    EXPECT_EQ(node->getDisplayedColor(), Color3B(128, 128, 128));
    EXPECT_EQ(node->getColor(), Color3B(255, 255, 255));
    node->setOpacity(255);
    EXPECT_EQ(node->getDisplayedColor(), Color3B(255, 255, 255));
}

TEST_F(AtlasNodeTest, BadTexturesAndTileSizesFail) {
    Texture2D* texture = solid(8, 8, Color4B(255, 255, 255, 255));
    struct Case {
        Texture2D* texture;
        int w, h, items;
    };
    // Each case spoils a single argument, so a failure points at one check; the last asks for one
    // item more than the largest capacity.
    for (const Case& c : {Case{nullptr, 4, 4, 1}, Case{texture, 0, 4, 1}, Case{texture, 4, 0, 1},
                          Case{texture, -4, 4, 1}, Case{texture, 4, 4, -1},
                          Case{texture, 4, 4, int(TextureAtlas::MAX_CAPACITY) + 1}}) {
        // Not autoreleased, unlike the other nodes: the test owns it and deletes it at the end of
        // each round.
        auto* node = new AtlasNode();
        EXPECT_FALSE(node->initWithTexture(c.texture, c.w, c.h, c.items)) << c.w << "x" << c.h << " " << c.items;
        // Drawing an uninitialised node submits nothing.
        renderer()->clearDrawStats();
        // Visited directly with an identity transform, and the statistics are cleared first so
        // that the count belongs to this node alone.
        node->visit(renderer(), Mat4::IDENTITY, 0);
        renderer()->render();
        EXPECT_EQ(renderer()->getDrawnBatches(), 0);
        delete node;
    }
    EXPECT_EQ(AtlasNode::create("no/such/tiles.png", 4, 4, 1), nullptr);
}

}  // namespace
}  // namespace stage::test
