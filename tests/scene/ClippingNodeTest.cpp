/*
 * Draws clipping nodes on a 16 x 16 surface and judges them by the pixels left behind: red content
 * shows where the stencil lets it through, and the rest stays transparent. Shared helpers build
 * the stencils and the red content, and stencilState takes a snapshot of the GL stencil settings.
 * Where pixels cannot tell how a result came about, a recorder lists the GL calls made during the
 * drawing. Several tests also check that the static stencil layer is back at -1, which shows that
 * each level entered was left again.
 */
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/scene/ClippingNode.h"
#include "stage/scene/DrawNode.h"
#include "stage/scene/Sprite.h"
#include "support/gl/GLRecorder.h"
#include "DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace stage::test {
namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kClear{0, 0, 0, 0};

// A draw node covering the rectangle in `color`.
DrawNode* rect(float x0, float y0, float x1, float y1, const Color4F& color = Color4F(1, 0, 0, 1)) {
    auto* node = DrawNode::create();
    // Two triangles sharing the diagonal from (x0, y0) to (x1, y1) make up the rectangle.
    node->drawTriangle(Vec2(x0, y0), Vec2(x1, y0), Vec2(x1, y1), color);
    node->drawTriangle(Vec2(x0, y0), Vec2(x1, y1), Vec2(x0, y1), color);
    return node;
}

// A circle as a polygon: a dot only looks round (its corners draw transparent pixels,
// which still mark the stencil).
DrawNode* disc(float radius) {
    std::vector<Vec2> points;
    for (int i = 0; i < 32; ++i) {
        const float angle = static_cast<float>(i) * 2.0f * 3.14159265f / 32.0f;
        // Centred on (8, 8), the middle of the surface. At radius 8 the disc reaches the edges but
        // not the corners: the centre of pixel (0, 0) is about 10.6 away.
        points.emplace_back(8 + radius * std::cos(angle), 8 + radius * std::sin(angle));
    }
    auto* node = DrawNode::create();
    node->drawPolygon(points.data(), static_cast<int>(points.size()), Color4F(1, 1, 1, 1), 0, Color4F(0, 0, 0, 0));
    return node;
}

// A clipping node over a full-surface red content.
ClippingNode* clipRed(Node* stencil) {
    auto* clip = ClippingNode::create(stencil);
    // One unit beyond the surface on every side, so the edge pixels are fully covered too.
    clip->addChild(rect(-1, -1, 17, 17));
    return clip;
}

// The settings a clipping node changes while drawing, gathered so that before and after can be
// compared in one step.
struct StencilState {
    GLboolean enabled;
    GLint func, ref, valueMask, writeMask, fail, depthFail, depthPass;
    GLboolean depthMask;
    bool operator==(const StencilState& o) const {
        return enabled == o.enabled && func == o.func && ref == o.ref && valueMask == o.valueMask &&
               writeMask == o.writeMask && fail == o.fail && depthFail == o.depthFail && depthPass == o.depthPass &&
               depthMask == o.depthMask;
    }
};

StencilState stencilState() {
    // Zeroed first, so a query that writes nothing leaves 0 rather than a random value.
    StencilState s{};
    s.enabled = glIsEnabled(GL_STENCIL_TEST);
    glGetIntegerv(GL_STENCIL_FUNC, &s.func);
    glGetIntegerv(GL_STENCIL_REF, &s.ref);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &s.valueMask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &s.writeMask);
    glGetIntegerv(GL_STENCIL_FAIL, &s.fail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &s.depthFail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &s.depthPass);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
    return s;
}

class ClippingNodeTest : public DrawingTest {
protected:
    // Half-transparent on the right: alpha 255 on columns 0-7, 64 on 8-15.
    Sprite* halfAlphaSprite() {
        // Alpha 64 is 64 / 255, about 0.25; the threshold tests pick their values on either side
        // of it.
        auto* sprite = Sprite::createWithTexture(texture(16, 16, [](int x, int) {
            return x < 8 ? Color4B(255, 255, 255, 255) : Color4B(255, 255, 255, 64);
        }));
        sprite->setPosition(Vec2(8, 8));
        return sprite;
    }
};

TEST_F(ClippingNodeTest, CircleStencilLeavesTheCornersTransparent) {
    drawOn(clipRed(disc(8)));
    EXPECT_TRUE(PixelNear(readPixel(8, 8), kRed));
    EXPECT_TRUE(PixelNear(readPixel(2, 8), kRed));
    EXPECT_TRUE(PixelNear(readPixel(0, 0), kClear));
    EXPECT_TRUE(PixelNear(readPixel(15, 15), kClear));
    EXPECT_TRUE(PixelNear(readPixel(0, 15), kClear));
    EXPECT_EQ(ClippingNode::getStencilLayer(), -1);
}

TEST_F(ClippingNodeTest, InvertedDrawsOnlyOutsideTheStencil) {
    ClippingNode* clip = clipRed(disc(8));
    // The same scene as the circle test with the expected pixels swapped: clear in the middle, red
    // in the corners.
    clip->setInverted(true);
    drawOn(clip);
    EXPECT_TRUE(PixelNear(readPixel(8, 8), kClear));
    EXPECT_TRUE(PixelNear(readPixel(0, 0), kRed));
    EXPECT_TRUE(PixelNear(readPixel(15, 15), kRed));
}

TEST_F(ClippingNodeTest, EmptyOrMissingStencilDrawsNothingOrEverythingInverted) {
    // A stencil that draws nothing and no stencil at all must behave alike: no pixel is marked, so
    // normal clipping hides all the content and inverting shows all 256 pixels.
    for (bool withEmptyStencil : {true, false}) {
        ClippingNode* clip = clipRed(withEmptyStencil ? DrawNode::create() : nullptr);
        drawOn(clip);
        EXPECT_EQ(countNear(kRed), 0) << withEmptyStencil;
        clip->setInverted(true);
        drawOn(clip);
        EXPECT_EQ(countNear(kRed), 16 * 16) << withEmptyStencil;
    }
}

TEST_F(ClippingNodeTest, NestedNodesDrawOnlyInsideBothAndRestoreTheStencilState) {
    // Deliberately unusual values: a node that reset the state to GL's defaults, rather than to
    // what it found, would fail the comparison below.
    glStencilFunc(GL_LEQUAL, 3, 0x7f);
    glStencilOp(GL_KEEP, GL_INCR, GL_DECR);
    glStencilMask(0x3f);
    const StencilState before = stencilState();

    auto* outer = ClippingNode::create(rect(0, 0, 8, 16));  // left half
    ClippingNode* inner = clipRed(rect(0, 0, 16, 8));       // bottom half
    outer->addChild(inner);
    // Created after the settings above, so their calls are not in the recording and the lists
    // below start with the drawing.
    GLRecorder recorder;
    drawOn(outer);
    EXPECT_TRUE(PixelNear(readPixel(3, 3), kRed));
    EXPECT_TRUE(PixelNear(readPixel(12, 3), kClear));
    EXPECT_TRUE(PixelNear(readPixel(3, 12), kClear));
    EXPECT_TRUE(PixelNear(readPixel(12, 12), kClear));
    // The left half and the bottom half overlap in an 8 x 8 square, the one place where both
    // stencils are marked.
    EXPECT_EQ(countNear(kRed), 8 * 8);

    EXPECT_TRUE(stencilState() == before);
    EXPECT_EQ(ClippingNode::getStencilLayer(), -1);
    // What the recording shows: each level writes only its bit, and each puts back what
    // it found, the outer one last.
    std::vector<double> masks;
    for (const GLCall& call : recorder.named("glStencilMask")) masks.push_back(call.args[0]);
    // The outer level writes bit 1 and the inner one bit 2; then the inner level puts back 1 and
    // the outer one the 0x3f set at the start.
    EXPECT_EQ(masks, (std::vector<double>{1, 2, 1, 0x3f}));
    const GLCall lastFunc = recorder.named("glStencilFunc").back();
    EXPECT_EQ(lastFunc.args, (std::vector<double>{GL_LEQUAL, 3, 0x7f}));
    const GLCall lastOp = recorder.named("glStencilOp").back();
    EXPECT_EQ(lastOp.args, (std::vector<double>{GL_KEEP, GL_INCR, GL_DECR}));
    // The stencil test was off before the drawing, so the last glDisable has to switch it off
    // again.
    EXPECT_EQ(recorder.named("glDisable").back().args, (std::vector<double>{GL_STENCIL_TEST}));
    EXPECT_EQ(recorder.named("glDepthMask").back().args, (std::vector<double>{GL_TRUE}));

    // Back to GL's initial values, so the unusual settings do not affect later drawing in this
    // context.
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(~0u);
}

TEST_F(ClippingNodeTest, AlphaThresholdKeepsOnlyOpaqueStencilPixels) {
    Sprite* sprite = halfAlphaSprite();
    // Remembered because drawing with a threshold gives the stencil another program for a while.
    GLProgram* own = sprite->getGLProgram();
    ClippingNode* clip = clipRed(sprite);
    // Threshold 1: every pixel the sprite draws marks the stencil.
    drawOn(clip);
    EXPECT_EQ(countNear(kRed), 16 * 16);

    clip->setAlphaThreshold(0.5f);
    drawOn(clip);
    EXPECT_TRUE(PixelNear(readPixel(3, 8), kRed));
    EXPECT_TRUE(PixelNear(readPixel(12, 8), kClear));
    // Alpha 0.25 is below 0.5, so the right half no longer marks the stencil and 8 columns of 16
    // pixels remain.
    EXPECT_EQ(countNear(kRed), 8 * 16);
    // The sprite has its own program back once its stencil is drawn.
    EXPECT_EQ(sprite->getGLProgram(), own);
}

TEST_F(ClippingNodeTest, EachNodeDrawsItsStencilWithItsOwnThreshold) {
    // Both stencils are alpha 64 (0.25) on the right half; the left node's threshold lets
    // them mark, the right node's does not, whichever is visited last.
    auto* root = Node::create();
    Sprite* leftStencil = halfAlphaSprite();
    Sprite* rightStencil = halfAlphaSprite();
    ClippingNode* left = ClippingNode::create(leftStencil);
    // Each node's content lies in its own columns of the faint right half, 8 to 11 here and 12 to
    // 15 for the other node, so the pixels tell whose threshold was used.
    left->addChild(rect(8, 0, 12, 16));
    left->setAlphaThreshold(0.1f);
    ClippingNode* right = ClippingNode::create(rightStencil);
    right->addChild(rect(12, 0, 16, 16));
    right->setAlphaThreshold(0.9f);
    root->addChild(left);
    root->addChild(right);
    drawOn(root);
    EXPECT_TRUE(PixelNear(readPixel(10, 8), kRed));
    EXPECT_TRUE(PixelNear(readPixel(14, 8), kClear));
    // Just the left node's 4 columns: 0.25 passes its 0.1 but not the right node's 0.9.
    EXPECT_EQ(countNear(kRed), 4 * 16);
}

TEST_F(ClippingNodeTest, DeeperNestingThanStencilBitsStillDrawsClippedByTheOuterLevels) {
    // Read from the running context rather than assumed, since the depth of the nesting is built
    // from it.
    const int bits = ClippingNode::getStencilBits();
    ASSERT_GT(bits, 0);
    // The outermost node keeps the left half; every deeper level covers everything.
    auto* outer = ClippingNode::create(rect(0, 0, 8, 16));
    Node* parent = outer;
    // Adds bits + 1 nodes below the outer one, bits + 2 in all: with 8 stencil bits that is 10
    // levels, two more than have a bit of their own.
    for (int level = 1; level < bits + 2; ++level) {
        auto* clip = ClippingNode::create(rect(-1, -1, 17, 17));
        parent->addChild(clip);
        parent = clip;
    }
    parent->addChild(rect(-1, -1, 17, 17));
    drawOn(outer);
    // The levels without a bit must neither hide the content nor let it out of the left half, so 8
    // x 16 pixels are red.
    EXPECT_EQ(countNear(kRed), 8 * 16);
    EXPECT_TRUE(PixelNear(readPixel(3, 3), kRed));
    EXPECT_EQ(ClippingNode::getStencilLayer(), -1);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(ClippingNodeTest, InvisibleNodeAddsNothingAndStencilGetsEnterAndExit) {
    ClippingNode* clip = clipRed(disc(8));
    clip->setVisible(false);
    GLRecorder recorder;
    drawOn(clip);
    // An invisible node must not touch the stencil at all, which the pixels alone could not show.
    EXPECT_EQ(recorder.count("glStencilFunc"), 0u);
    EXPECT_EQ(countNear(kRed), 0);

    Node* stencil = clip->getStencil();
    // The stencil is not a child and has no parent, so it is entered and left only if the clipping
    // node passes both calls on.
    EXPECT_EQ(stencil->getParent(), nullptr);
    clip->onEnter();
    EXPECT_TRUE(stencil->isRunning());
    clip->onExit();
    EXPECT_FALSE(stencil->isRunning());
    // The values of a node whose threshold and inversion were never set: threshold 1 and not
    // inverted.
    EXPECT_EQ(clip->getAlphaThreshold(), 1.0f);
    EXPECT_FALSE(clip->isInverted());
}

}  // namespace
}  // namespace stage::test
