/*
 * Checks how MeshCommand draws, both through the renderer's queue and by direct calls to its batch
 * steps. The fixture puts two triangles into raw GL buffers and makes a program state for a
 * single-colour program; initMesh() ties these to a command. One test records GL calls to see that
 * meshes with equal material IDs share one set-up, which must be undone before a quad is drawn.
 * The other runs the three batch steps by hand with an empty matrix palette.
 */
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/MeshCommand.h"
#include "stage/renderer/QuadCommand.h"
#include "support/gl/GLRecorder.h"
#include "support/gl/GLTest.h"
#include "tests/renderer/RenderTestSupport.h"

#include <string>
#include <vector>

namespace stage {
namespace {

using test::GLRecorder;
using test::InstalledRenderer;

class MeshCommandTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Two triangles: the left and the right half of the surface (front-facing).
        const float vertices[] = {-1, -1, 0, 0, -1, 0, -1, 1, 0, 0, -1, 0, 1, -1, 0, 0, 1, 0};
        const GLushort indices[] = {0, 1, 2, 3, 4, 5};
        glGenBuffers(1, &vbo);
        // Position data is tightly packed, three floats or 12 bytes per vertex, which is the
        // stride given to setVertexAttribPointer below.
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
        glGenBuffers(1, &ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        state = GLProgramState::create(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR));
        // The fixture holds its own reference until TearDown, so the state does not depend on the
        // autorelease pool while commands point to it.
        state->retain();
        state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        state->setUniformFloat("u_pointSize", 1);
    }
    void TearDown() override {
        state->release();
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
        // The buffers were deleted with plain GL calls and GL may hand out the same names again,
        // so cached bindings must not survive into the next test.
        GL::invalidateStateCache();
    }

    // Draws only the first three of the six indices, that is the left triangle, in opaque blue.
    // Culling is switched on so that the set-up leaves a glEnable and glDisable pair to look for;
    // the triangle is wound counterclockwise and therefore survives it.
    void initMesh(MeshCommand& mesh) {
        mesh.init(0, 0, state, BlendFunc::DISABLE, vbo, ibo, GL_TRIANGLES, GL_UNSIGNED_SHORT, 3, Mat4::IDENTITY);
        mesh.setCullFaceEnabled(true);
        mesh.setDisplayColor(Vec4(0, 0, 1, 1));
    }

    GLuint vbo = 0, ibo = 0;
    GLProgramState* state = nullptr;
};

TEST_F(MeshCommandTest, EqualMaterialsShareTheSetUpAndAQuadEndsTheBatch) {
    InstalledRenderer installed;
    int meshObject = 0;
    MeshCommand first, second;
    initMesh(first);
    initMesh(second);
    // Same texture, state, mesh address and blend give both commands one ID. meshObject is a plain
    // int, since its address is all that identifies the mesh here.
    first.genMaterialID(0, state, &meshObject, BlendFunc::DISABLE);
    second.genMaterialID(0, state, &meshObject, BlendFunc::DISABLE);
    V3F_C4B_T2F_Quad quad = test::makeQuad(2, 2, 3, 3);  // off screen
    QuadCommand after;
    after.init(0, 0, test::noMVPState(), BlendFunc::DISABLE, &quad, 1, Mat4::IDENTITY);
    installed.renderer.addCommand(&first);
    installed.renderer.addCommand(&second);
    installed.renderer.addCommand(&after);

    // Starts after the renderer is set up, so that only calls made by the frame are recorded.
    GLRecorder recorder;
    installed.renderer.render();
    std::vector<std::string> cullAndDraw;
    for (const test::GLCall& call : recorder.calls()) {
        if (call.name == "glDrawElements") cullAndDraw.push_back("draw");
        if ((call.name == "glEnable" || call.name == "glDisable") && call.args[0] == GL_CULL_FACE)
            cullAndDraw.push_back(call.name);
    }
    // Culling goes on once for both meshes and off before the quad, which would otherwise inherit
    // it. Sharing the set-up does not merge the draws: each mesh still has its own call, hence
    // three batches.
    EXPECT_EQ(cullAndDraw, (std::vector<std::string>{"glEnable", "draw", "draw", "glDisable", "draw"}));
    EXPECT_EQ(installed.renderer.getDrawnBatches(), 3);
    EXPECT_EQ(installed.renderer.getDrawnVertices(), 3 + 3 + 6);
    EXPECT_TRUE(test::PixelNear(readPixel(3, 8), {0, 0, 255, 255}));
}

TEST_F(MeshCommandTest, PaletteWithoutSizeSendsNothing) {
    InstalledRenderer installed;
    const float palette[12] = {};
    MeshCommand mesh;
    initMesh(mesh);
    mesh.setMatrixPalette(palette);
    mesh.setMatrixPaletteSize(0);
    // The three steps must run in this order, as the renderer would run them: set-up, draw,
    // restore.
    mesh.preBatchDraw();
    mesh.batchDraw();
    mesh.postBatchDraw();
    // A non-null palette pointer alone is not enough to send the uniform; with size 0 the palette
    // is skipped, yet the mesh is still drawn and counted as one batch.
    EXPECT_EQ(state->getUniformValue("u_matrixPalette"), nullptr);
    EXPECT_EQ(installed.renderer.getDrawnBatches(), 1);
}

}  // namespace
}  // namespace stage
