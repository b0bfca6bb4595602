/*
 * Checks DrawPrimitives in two ways: by reading pixels back from a small surface, and by recording
 * GL calls to compare primitive modes, vertex counts and uniforms. The fixture supplies the
 * projection and content scale through a DirectorLink, with one unit per pixel. Colour, point size
 * and the fetched program live in static state that outlasts a single call, so SetUp sets the
 * first two afresh and TearDown frees what is held.
 */
#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/DrawPrimitives.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "support/gl/GLRecorder.h"
#include "support/gl/GLTest.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace stage::test {
namespace {

// One point per pixel on the 16 x 16 surface.
class DrawPrimitivesTest : public GLTest {
public:
    // Static so that the captureless lambda in SetUp can read it. It is read at each call, so a
    // test may change it after SetUp.
    static inline float s_scale = 1.0f;

protected:
    void SetUp() override {
        GLTest::SetUp();
        s_scale = 1.0f;
        DirectorLink link;
        link.projectionMatrix = [] {
            Mat4 ortho;
            // Maps (0, 0) to (16, 16) onto the surface with y upwards. Pixel n then has its centre
            // at n + 0.5, which is why the tests aim thin lines and points at half coordinates.
            Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1, 1, &ortho);
            return ortho;
        };
        link.contentScaleFactor = [] { return s_scale; };
        setDirectorLink(link);
        DrawPrimitives::setDrawColor4F(1, 1, 1, 1);
        DrawPrimitives::setPointSize(1);
    }
    void TearDown() override {
        DrawPrimitives::free();
        // Puts an empty link back, so that the fixture's lambdas are not called after the test.
        setDirectorLink(DirectorLink());
    }

    // As a member it is built before SetUp runs and destroyed after TearDown, so the renderer is
    // there for both.
    InstalledRenderer installed;
};

TEST_F(DrawPrimitivesTest, SolidShapesFillTheirPixelsInTheirColour) {
    DrawPrimitives::drawSolidRect(Vec2(2, 2), Vec2(6, 6), Color4F(1, 0, 0, 1));
    EXPECT_TRUE(PixelNear(readPixel(4, 4), {255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(8, 8), {0, 0, 0, 0}));

    DrawPrimitives::setDrawColor4B(0, 255, 0, 255);
    DrawPrimitives::drawSolidCircle(Vec2(11, 11), 4, 0, 32);
    EXPECT_TRUE(PixelNear(readPixel(11, 11), {0, 255, 0, 255}));
    // The pixel's centre is about 6.4 from the disc's centre, against a radius of 4.
    EXPECT_TRUE(PixelNear(readPixel(15, 15), {0, 0, 0, 0}));  // outside the disc

    const Vec2 triangle[3] = {Vec2(0, 10), Vec2(6, 10), Vec2(0, 16)};
    DrawPrimitives::drawSolidPoly(triangle, 3, Color4F(0, 0, 1, 1));
    // The slanted edge is x + y = 16; this pixel's centre adds up to 13 and so lies inside.
    EXPECT_TRUE(PixelNear(readPixel(1, 11), {0, 0, 255, 255}));
    // The solid polygon's colour did not replace the current one.
    DrawPrimitives::drawLine(Vec2(0, 0.5f), Vec2(16, 0.5f));
    EXPECT_TRUE(PixelNear(readPixel(8, 0), {0, 255, 0, 255}));
}

TEST_F(DrawPrimitivesTest, PointsAndOutlinesTouchOnlyTheirPixels) {
    DrawPrimitives::setDrawColor4F(1, 1, 0, 1);
    DrawPrimitives::drawPoint(Vec2(3.5f, 3.5f));
    EXPECT_TRUE(PixelNear(readPixel(3, 3), {255, 255, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(4, 4), {0, 0, 0, 0}));

    // The edges run through the centres of rows and columns 8 and 14, so each one lights a single
    // line of pixels.
    DrawPrimitives::drawRect(Vec2(8.5f, 8.5f), Vec2(14.5f, 14.5f));
    EXPECT_TRUE(PixelNear(readPixel(11, 8), {255, 255, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(14, 11), {255, 255, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(11, 11), {0, 0, 0, 0}));  // hollow
}

TEST_F(DrawPrimitivesTest, PrimitiveKindsAndCountsAreCounted) {
    GLRecorder recorder;
    // The totals checked after the loop must count the table's draws alone.
    installed.renderer.clearDrawStats();
    const Vec2 poly[3] = {Vec2(1, 1), Vec2(5, 1), Vec2(3, 4)};
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture; the polygon is passed in
        // instead.
        void (*draw)(const Vec2*);
        GLenum mode;
        int count;
    };
    // A curve of n segments has n + 1 points: 1 gives 2 and 8 gives 9. The circle of 4 segments
    // repeats its first point to close, giving 5.
    const Case cases[] = {
        {"open poly", [](const Vec2* p) { DrawPrimitives::drawPoly(p, 3, false); }, GL_LINE_STRIP, 3},
        {"closed poly", [](const Vec2* p) { DrawPrimitives::drawPoly(p, 3, true); }, GL_LINE_LOOP, 3},
        {"points", [](const Vec2* p) { DrawPrimitives::drawPoints(p, 3); }, GL_POINTS, 3},
        {"solid circle", [](const Vec2*) { DrawPrimitives::drawSolidCircle(Vec2(0, 0), 10, 0, 4); }, GL_TRIANGLE_FAN, 5},
        {"quad bezier", [](const Vec2*) { DrawPrimitives::drawQuadBezier(Vec2(0, 0), Vec2(1, 1), Vec2(2, 0), 1); },
         GL_LINE_STRIP, 2},
        {"cubic bezier",
         [](const Vec2*) { DrawPrimitives::drawCubicBezier(Vec2(0, 0), Vec2(1, 1), Vec2(2, 1), Vec2(3, 0), 8); },
         GL_LINE_STRIP, 9},
    };
    for (const Case& c : cases) {
        recorder.clear();
        c.draw(poly);
        // An ASSERT, since the next lines index the first recorded call. Its arguments are mode,
        // first vertex and count.
        ASSERT_EQ(recorder.count("glDrawArrays"), 1u) << c.what;
        EXPECT_EQ(recorder.named("glDrawArrays")[0].args[0], c.mode) << c.what;
        EXPECT_EQ(recorder.named("glDrawArrays")[0].args[2], c.count) << c.what;
    }
    EXPECT_EQ(installed.renderer.getDrawnBatches(), 6);
    EXPECT_EQ(installed.renderer.getDrawnVertices(), 3 + 3 + 3 + 5 + 2 + 9);

    recorder.clear();
    DrawPrimitives::drawRect(Vec2(0, 0), Vec2(1, 1));
    // One draw per edge. This comes after the totals are checked, as it would add to them.
    EXPECT_EQ(recorder.count("glDrawArrays"), 4u);
}

TEST_F(DrawPrimitivesTest, CircleWithLineToCentreAndCurveEnds) {
    GLRecorder recorder;
    DrawPrimitives::drawCircle(Vec2(0, 0), 10, 0, 4, true);
    // Four rim points, the first one again, and the centre make 6.
    EXPECT_EQ(recorder.named("glDrawArrays").at(0).args[2], 6);
    const std::vector<Vec2> expected = {Vec2(10, 0), Vec2(0, 10), Vec2(-10, 0), Vec2(0, -10), Vec2(10, 0), Vec2(0, 0)};
    // The steps are 90 degrees, and the centre comes last. Sine and cosine do not give exact zeros
    // here, hence the tolerance below.
    const std::vector<Vec2> got = DrawPrimitives::circlePoints(Vec2(0, 0), 10, 0, 4, 1, 1);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-4) << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-4) << i;
    }
    // With one segment only the two ends are left, and the control point (5, 5) has no effect.
    EXPECT_EQ(DrawPrimitives::quadBezierPoints(Vec2(1, 2), Vec2(5, 5), Vec2(9, 3), 1),
              (std::vector<Vec2>{Vec2(1, 2), Vec2(9, 3)}));
    const std::vector<Vec2> cubic = DrawPrimitives::cubicBezierPoints(Vec2(0, 0), Vec2(0, 4), Vec2(4, 4), Vec2(4, 0), 2);
    // The middle point is at t = 0.5 with weights 1, 3, 3, 1 over 8: x = (12 + 4) / 8 = 2 and y =
    // (12 + 12) / 8 = 3.
    EXPECT_EQ(cubic, (std::vector<Vec2>{Vec2(0, 0), Vec2(2, 3), Vec2(4, 0)}));
}

TEST_F(DrawPrimitivesTest, CatmullRomIsTheHalfTensionSplineAndEmptyDrawsNothing) {
    GLRecorder recorder;
    const std::vector<Vec2> points = {Vec2(0, 0), Vec2(4, 8), Vec2(8, 0), Vec2(12, 8)};
    // Twelve segments over four points put the second point, (4, 8), at index 3. With both ends
    // included there are 13 points.
    const std::vector<Vec2> catmull = DrawPrimitives::cardinalSplinePoints(points, 0.5f, 12);
    DrawPrimitives::drawCatmullRom(points, 12);
    EXPECT_EQ(recorder.named("glDrawArrays").at(0).args[2], 13);
    EXPECT_EQ(catmull.size(), 13u);
    // The spline runs through the control points at the segment starts.
    EXPECT_NEAR(catmull[3].x, 4, 1e-4);
    EXPECT_NEAR(catmull[3].y, 8, 1e-4);
    EXPECT_EQ(catmull.front(), Vec2(0, 0));
    EXPECT_EQ(catmull.back(), Vec2(12, 8));

    // Drops the spline recorded above, so that the zero below speaks for the empty list alone.
    recorder.clear();
    DrawPrimitives::drawCardinalSpline(std::vector<Vec2>(), 0.5f, 12);
    EXPECT_EQ(recorder.count("glDrawArrays"), 0u);
}

TEST_F(DrawPrimitivesTest, PointSizeIsScaledByTheContentScale) {
    GLRecorder recorder;
    s_scale = 2.0f;
    DrawPrimitives::setPointSize(2);
    DrawPrimitives::drawPoint(Vec2(1, 1));
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    const GLint location = program->getUniformLocation("u_pointSize");
    bool sent = false;
    // Other floats may be sent too, so only calls to this location count, and the last one
    // decides. Size 2 at scale 2 must arrive as 4.
    for (const GLCall& call : recorder.named("glUniform1f"))
        if (call.args[0] == location) sent = call.args[1] == 4.0;
    EXPECT_TRUE(sent);
}

TEST_F(DrawPrimitivesTest, FreeReleasesTheProgramAndTheNextCallFetchesItAgain) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    // Counts are compared with this baseline, because the cache may hold references of its own.
    // The setters called in SetUp must not have fetched the program, or the draw below would add
    // nothing.
    const auto before = program->getReferenceCount();
    DrawPrimitives::drawPoint(Vec2(1, 1));
    EXPECT_EQ(program->getReferenceCount(), before + 1);
    DrawPrimitives::free();
    EXPECT_EQ(program->getReferenceCount(), before);
    // Drawing after free must work without any setup call, by fetching the program again.
    DrawPrimitives::drawSolidRect(Vec2(0, 0), Vec2(2, 2), Color4F(1, 1, 1, 1));
    EXPECT_TRUE(PixelNear(readPixel(1, 1), {255, 255, 255, 255}));
}

}  // namespace
}  // namespace stage::test
