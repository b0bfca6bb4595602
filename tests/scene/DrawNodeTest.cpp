/*
 * Checks the drawing node on two levels: the vertices a shape call appends, and the pixels left on
 * the 16 x 16 surface once drawOn has rendered the node. Tests that need both reuse one node and
 * call clear() in between, so that the shapes of the geometry part do not show up in the pixel
 * part. A recorder of GL calls covers batching and buffer uploads. The last test shuts the
 * director down and follows a reference count to see who still holds a shader program.
 */
#include "stage/renderer/DrawPrimitives.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/scene/DrawNode.h"
#include "support/gl/GLRecorder.h"
#include "DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace stage::test {
namespace {

using DrawNodeTest = DrawingTest;

const Color4F kRed(1, 0, 0, 1);
const Color4F kGreen(0, 1, 0, 1);
const Pixel kRedPixel{255, 0, 0, 255};
const Pixel kGreenPixel{0, 255, 0, 255};
const Pixel kClear{0, 0, 0, 0};

// Keeps buffer order, so a comparison with a literal list also pins how the corners are split into
// triangles.
std::vector<Vec2> positions(const DrawNode* node) {
    std::vector<Vec2> out;
    for (int i = 0; i < node->getVertexCount(); ++i) out.push_back(node->getVertices()[i].vertices);
    return out;
}

TEST_F(DrawNodeTest, DotIsTwoTrianglesCutToADisc) {
    auto* node = DrawNode::create();
    node->drawDot(Vec2(10, 10), 5, kRed);
    EXPECT_EQ(positions(node), (std::vector<Vec2>{Vec2(5, 5), Vec2(5, 15), Vec2(15, 15), Vec2(5, 5), Vec2(15, 15),
                                                  Vec2(15, 5)}));
    // The coordinates run from -1 to 1 around the centre, corner for corner like the positions
    // above, so their length tells how far a fragment is from the centre in units of the radius.
    const float expectedTex[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(node->getVertices()[i].texCoords.u, expectedTex[i][0]);
        EXPECT_EQ(node->getVertices()[i].texCoords.v, expectedTex[i][1]);
    }

    node->clear();
    node->drawDot(Vec2(8, 8), 7, kRed);
    drawOn(node);
    EXPECT_TRUE(PixelNear(readPixel(8, 8), kRedPixel));
    // Pixel centres lie at half points: this one is (13.5, 8.5), about 5.5 from the centre and
    // inside radius 7, while (1.5, 1.5) below is about 9.2 away.
    EXPECT_TRUE(PixelNear(readPixel(13, 8), kRedPixel));
    // The square's corners are outside the disc.
    EXPECT_TRUE(PixelNear(readPixel(1, 1), kClear));
    EXPECT_TRUE(PixelNear(readPixel(14, 14), kClear));
}

TEST_F(DrawNodeTest, SegmentHasRoundCaps) {
    auto* node = DrawNode::create();
    node->drawSegment(Vec2(0, 0), Vec2(10, 0), 1, kRed);
    const std::vector<Vec2> v = positions(node);
    // Six triangles: the body between the two ends and a square cap at each end, which reaches one
    // radius past the end point (x = 11 and x = -1 here).
    ASSERT_EQ(v.size(), 18u);
    EXPECT_EQ(v[0], Vec2(11, -1));  // c0
    EXPECT_EQ(v[1], Vec2(11, 1));   // c1
    EXPECT_EQ(v[2], Vec2(10, -1));  // c2
    EXPECT_EQ(v[3], Vec2(10, 1));   // c3
    EXPECT_EQ(v[7], Vec2(0, -1));   // c4
    EXPECT_EQ(v[11], Vec2(0, 1));   // c5
    EXPECT_EQ(v[12], Vec2(-1, -1)); // c6
    EXPECT_EQ(v[16], Vec2(-1, 1));  // c7

    node->clear();
    node->drawSegment(Vec2(5, 8), Vec2(11, 8), 4, kGreen);
    drawOn(node);
    EXPECT_TRUE(PixelNear(readPixel(8, 8), kGreenPixel));   // body
    EXPECT_TRUE(PixelNear(readPixel(13, 8), kGreenPixel));  // cap beyond the end
    EXPECT_TRUE(PixelNear(readPixel(1, 8), kGreenPixel));   // cap before the start
    // The corners of the caps' squares are cut round.
    EXPECT_TRUE(PixelNear(readPixel(14, 11), kClear));
    EXPECT_TRUE(PixelNear(readPixel(1, 4), kClear));
}

TEST_F(DrawNodeTest, PolygonFillAndOutline) {
    const Vec2 square[4] = {Vec2(4, 4), Vec2(4, 12), Vec2(12, 12), Vec2(12, 4)};
    auto* node = DrawNode::create();
    node->drawPolygon(square, 4, kRed, 0, Color4F(0, 0, 0, 0));
    // Two fill triangles and two for each of the four edges: (2 + 4 * 2) * 3 = 30. The edges are
    // there even with a border of 0, so the count below is the same.
    EXPECT_EQ(node->getVertexCount(), 30);
    node->clear();
    node->drawPolygon(square, 4, kRed, 1, kGreen);
    EXPECT_EQ(node->getVertexCount(), 30);
    // With an outline the fill lies exactly on the corners.
    EXPECT_EQ(node->getVertices()[0].vertices, Vec2(4, 4));

    drawOn(node);
    EXPECT_TRUE(PixelNear(readPixel(8, 8), kRedPixel));
    EXPECT_TRUE(PixelNear(readPixel(4, 8), kGreenPixel));   // on the edge: border
    EXPECT_TRUE(PixelNear(readPixel(11, 8), kGreenPixel));  // a point inside the edge
    EXPECT_TRUE(PixelNear(readPixel(1, 8), kClear));        // well outside
}

// The null array comes with a count of 5, so the count check alone would not catch it.
TEST_F(DrawNodeTest, PolygonsOfFewerThanThreePointsAreIgnored) {
    auto* node = DrawNode::create();
    const Vec2 points[2] = {Vec2(1, 1), Vec2(5, 5)};
    for (int count : {-1, 0, 1, 2}) {
        node->drawPolygon(points, count, kRed, 1, kGreen);
        EXPECT_EQ(node->getVertexCount(), 0) << count;
    }
    node->drawPolygon(nullptr, 5, kRed, 1, kGreen);
    EXPECT_EQ(node->getVertexCount(), 0);
}

TEST_F(DrawNodeTest, TrianglesBeziersAndGrowth) {
    auto* node = DrawNode::create();
    EXPECT_EQ(node->getVertexCapacity(), 512);
    node->drawTriangle(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), kRed);
    EXPECT_EQ(node->getVertexCount(), 3);
    node->clear();
    node->drawQuadraticBezier(Vec2(0, 0), Vec2(5, 10), Vec2(10, 0), 10, kRed);
    // Ten segments give eleven points with three vertices each; the cubic curve below adds (4 + 1)
    // * 3 = 15.
    EXPECT_EQ(node->getVertexCount(), 33);
    const Vec2 last = node->getVertices()[32].vertices;
    EXPECT_NEAR(last.x, 10, 1e-3);
    EXPECT_NEAR(last.y, 0, 1e-3);
    node->drawCubicBezier(Vec2(0, 0), Vec2(0, 10), Vec2(10, 10), Vec2(10, 0), 4, kRed);
    EXPECT_EQ(node->getVertexCount(), 33 + 15);

    node->clear();
    for (int i = 0; i < 200; ++i) node->drawTriangle(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), kRed);
    // The capacity went from 512 to 1024 at once, not to the exact need.
    EXPECT_EQ(node->getVertexCapacity(), 1024);  // 600 vertices
    EXPECT_EQ(node->getVertexCount(), 600);
}

TEST_F(DrawNodeTest, AllShapesInOneDrawCallUploadedOnlyWhenChanged) {
    auto* node = DrawNode::create();
    node->drawDot(Vec2(3, 3), 2, kRed);
    node->drawSegment(Vec2(8, 8), Vec2(12, 12), 1, kGreen);
    node->drawTriangle(Vec2(0, 10), Vec2(4, 10), Vec2(0, 14), kRed);
    GLRecorder recorder;
    drawOn(node);
    EXPECT_EQ(recorder.count("glDrawArrays"), 1u);
    // The third argument of glDrawArrays is the vertex count: dot, segment and triangle share one
    // call.
    EXPECT_EQ(recorder.named("glDrawArrays")[0].args[2], 6 + 18 + 3);
    EXPECT_EQ(renderer()->getDrawnBatches(), 1);
    EXPECT_EQ(renderer()->getDrawnVertices(), 27);
    const size_t uploads = recorder.count("glBufferData");

    recorder.clear();
    drawOn(node);
    EXPECT_EQ(recorder.count("glBufferData"), 0u);
    EXPECT_TRUE(PixelNear(readPixel(3, 3), kRedPixel));

    node->clear();
    recorder.clear();
    drawOn(node);
    // An emptied node still issues its draw call, with no vertices, and clear() counts as a
    // change, so the buffers are uploaded again.
    EXPECT_EQ(recorder.named("glDrawArrays").at(0).args[2], 0);
    EXPECT_EQ(recorder.count("glBufferData"), uploads);
    EXPECT_TRUE(PixelNear(readPixel(3, 3), kClear));
}

}  // namespace
}  // namespace stage::test

namespace stage::test {
namespace {

// The director's purge lets go of the primitives' program.
TEST_F(DrawNodeTest, PurgingTheDirectorFreesThePrimitivesProgram) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    // This reference keeps the program alive past the shutdown, so that its count can still be
    // read there.
    program->retain();
    const auto held = program->getReferenceCount();
    DrawPrimitives::drawPoint(Vec2(1, 1));
    EXPECT_EQ(program->getReferenceCount(), held + 1);
    Director::getInstance()->end();
    Director::getInstance()->mainLoop();
    // Neither the primitives nor the destroyed program cache hold it any more.
    EXPECT_EQ(program->getReferenceCount(), 1u);
    program->release();
}

}  // namespace
}  // namespace stage::test
