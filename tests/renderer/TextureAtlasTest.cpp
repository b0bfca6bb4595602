/*
 * Checks the quad atlas at two levels: editing, read back from its array of quads, and drawing,
 * read back as recorded GL calls, renderer counters and surface pixels. The editing tests use no
 * texture and turn the atlas into a string of letters, so a whole reordering is compared at once.
 * The tests that look at counters install a renderer first, since the batches and vertices are
 * counted there. A direct draw needs a program in use with its uniforms set, whereas a batch
 * command brings its own.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Configuration.h"
#include "stage/renderer/BatchCommand.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"
#include "support/gl/GLRecorder.h"
#include "support/gl/GLTest.h"
#include "tests/renderer/RenderTestSupport.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <string>
#include <vector>

namespace stage {
namespace {

using test::GLRecorder;
using test::InstalledRenderer;
using test::makeQuad;

class TextureAtlasTest : public test::GLTest {
protected:
    // A quad told apart by its first x coordinate.
    static V3F_C4B_T2F_Quad tagged(float tag) { return makeQuad(tag, 0, tag + 1, 1); }

    // The caller owns the result. Tests pass it to an atlas and release it at once, after which
    // the atlas's reference keeps it alive.
    static Texture2D* whiteTexture() {
        auto* texture = new Texture2D();
        const std::vector<uint8_t> white = {255, 255, 255, 255};
        // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and
        // can't be used in a function that returns one.
        EXPECT_TRUE(texture->initWithData(white.data(), 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        return texture;
    }

    // Turns the x that tagged() stored into a letter for each counted quad: 0 gives A, 1 gives B,
    // and so on. Slots beyond getTotalQuads are left out.
    static std::string order(TextureAtlas* atlas) {
        std::string s;
        const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) s += static_cast<char>('A' + int(quads[i].tl.vertices.x));
        return s;
    }

    // An atlas holding A, B, C, D, E.
    static TextureAtlas* fiveQuads() {
        TextureAtlas* atlas = TextureAtlas::createWithTexture(nullptr, 8);
        for (int i = 0; i < 5; ++i) {
            V3F_C4B_T2F_Quad q = tagged(float(i));
            // Writing past the current total raises it, so indices 0 to 4 leave five quads and
            // three free slots.
            atlas->updateQuad(&q, i);
        }
        return atlas;
    }
};

TEST_F(TextureAtlasTest, IndicesFollowTheQuadPattern) {
    TextureAtlas* atlas = TextureAtlas::createWithTexture(nullptr, 3);
    ASSERT_NE(atlas, nullptr);
    // Quad n uses vertices 4n to 4n + 3 as two triangles, 0 1 2 and 3 2 1, which share an edge.
    // The indices cover the whole capacity although the atlas holds no quads yet.
    const std::vector<GLushort> expected = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9};
    EXPECT_EQ(std::vector<GLushort>(atlas->getIndices(), atlas->getIndices() + 18), expected);
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 0>");
}

TEST_F(TextureAtlasTest, CapacitiesBeyondSixteenBitIndicesAreRefused) {
    EXPECT_EQ(TextureAtlas::createWithTexture(nullptr, TextureAtlas::MAX_CAPACITY + 1), nullptr);
    EXPECT_EQ(TextureAtlas::createWithTexture(nullptr, -1), nullptr);
    TextureAtlas* atlas = TextureAtlas::createWithTexture(nullptr, 2);
    // A refused resize must leave the atlas as it was, so the capacity stays 2.
    EXPECT_FALSE(atlas->resizeCapacity(100000));
    EXPECT_EQ(atlas->getCapacity(), 2);
    EXPECT_TRUE(atlas->resizeCapacity(TextureAtlas::MAX_CAPACITY));
    // Capacity * 6 - 3 is where the last quad's second triangle starts, with that quad's highest
    // vertex, 4 * capacity - 1. At 65535 the 16-bit range is used up, so one more quad wouldn't
    // fit.
    EXPECT_EQ(atlas->getIndices()[TextureAtlas::MAX_CAPACITY * 6 - 3], 65535);
}

TEST_F(TextureAtlasTest, EditingQuads) {
    TextureAtlas* atlas = TextureAtlas::createWithTexture(nullptr, 8);
    V3F_C4B_T2F_Quad a = tagged(0), b = tagged(1);
    atlas->updateQuad(&a, 0);
    atlas->updateQuad(&b, 1);
    // Writes at index 4 while only two quads exist. The total becomes 5, so the unwritten slots 2
    // and 3 count as well.
    atlas->updateQuad(&a, 4);
    EXPECT_EQ(atlas->getTotalQuads(), 5);

    atlas = fiveQuads();
    // The arguments are the old index, the number of quads and the new index: D goes from 3 to 1
    // while B and C move up one place. The next move is the exact reverse.
    atlas->moveQuadsFromIndex(3, 1, 1);
    EXPECT_EQ(order(atlas), "ADBCE");
    atlas->moveQuadsFromIndex(1, 1, 3);
    EXPECT_EQ(order(atlas), "ABCDE");
    atlas->removeQuadsAtIndex(1, 2);
    EXPECT_EQ(order(atlas), "ADE");
    atlas->removeQuadAtIndex(2);
    EXPECT_EQ(order(atlas), "AD");
    V3F_C4B_T2F_Quad c = tagged(2);
    EXPECT_TRUE(atlas->insertQuad(&c, 1));
    EXPECT_EQ(order(atlas), "ACD");

    atlas = fiveQuads();
    // Shrinking below the total cuts quads off the end, here D and E, and lowers the total to the
    // new capacity.
    EXPECT_TRUE(atlas->resizeCapacity(3));
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    EXPECT_EQ(order(atlas), "ABC");
}

TEST_F(TextureAtlasTest, InsertIntoAFullAtlasIsRefused) {
    TextureAtlas* atlas = TextureAtlas::createWithTexture(nullptr, 1);
    V3F_C4B_T2F_Quad a = tagged(0);
    EXPECT_TRUE(atlas->insertQuad(&a, 0));
    // A full atlas doesn't grow by itself; the caller has to resize it first.
    EXPECT_FALSE(atlas->insertQuad(&a, 0));
    EXPECT_EQ(atlas->getTotalQuads(), 1);
    // An atlas left with no room (capacity 0) refuses as well.
    EXPECT_TRUE(atlas->resizeCapacity(0));
    EXPECT_FALSE(atlas->insertQuad(&a, 0));
    EXPECT_EQ(atlas->getTotalQuads(), 0);
}

TEST_F(TextureAtlasTest, DrawNumberOfQuadsDrawsTheRangeAndCounts) {
    InstalledRenderer installed;
    Texture2D* texture = whiteTexture();
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, 5);
    texture->release();
    // Five columns across the surface, quad i in column i.
    for (int i = 0; i < 5; ++i) {
        // Clip space is 2 units wide, so each of the five columns takes 0.4.
        V3F_C4B_T2F_Quad q = makeQuad(-1 + 0.4f * i, -1, -1 + 0.4f * (i + 1), 1);
        atlas->updateQuad(&q, i);
    }
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);

    GLRecorder recorder;
    atlas->drawNumberOfQuads(0, 0);
    // A count of zero returns before any GL call, even a bind, and isn't counted as a batch.
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_EQ(installed.renderer.getDrawnBatches(), 0);

    atlas->drawNumberOfQuads(2, 3);
    const auto draws = recorder.named("glDrawElements");
    ASSERT_EQ(draws.size(), 1u);
    // args[1] is the number of indices: 2 quads * 6 = 12. The renderer's vertex counter counts
    // these same indices, not the 8 corners.
    EXPECT_EQ(draws[0].args[1], 12);
    EXPECT_EQ(installed.renderer.getDrawnBatches(), 1);
    EXPECT_EQ(installed.renderer.getDrawnVertices(), 12);
    const test::Pixel kWhite = {255, 255, 255, 255}, kClear = {0, 0, 0, 0};
    EXPECT_TRUE(test::PixelNear(readPixel(1, 8), kClear));    // quad 0
    EXPECT_TRUE(test::PixelNear(readPixel(8, 8), kClear));    // quad 2
    EXPECT_TRUE(test::PixelNear(readPixel(11, 8), kWhite));   // quad 3
    EXPECT_TRUE(test::PixelNear(readPixel(14, 8), kWhite));   // quad 4

    // Past the capacity: nothing is drawn.
    recorder.clear();
    // Index 5 is the first one past a capacity of 5, so none of the requested quads exists.
    atlas->drawNumberOfQuads(5, 5);
    EXPECT_EQ(recorder.count("glDrawElements"), 0u);
}

// A draw leaves no vertex array bound: an index buffer bound and let go after it (as a mesh
// made later binds its own) would otherwise replace the atlas's, and the atlas's next draw
// would read its indices from address 0.
TEST_F(TextureAtlasTest, ADrawLeavesNoVertexArrayBound) {
    ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO()) << "the driver offers vertex array objects";
    InstalledRenderer installed;
    Texture2D* texture = whiteTexture();
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, 2);
    texture->release();
    // Covers only the left half, so the two pixels read at the end show both that the quad is
    // drawn and that it has the right shape.
    V3F_C4B_T2F_Quad q = makeQuad(-1, -1, 0, 1);
    atlas->updateQuad(&q, 0);
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    atlas->drawQuads();
    // Starts at -1, so that a query that wrote nothing can't pass for an unbound array.
    GLint bound = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    ASSERT_EQ(bound, 0);

    GLuint indices = 0;
    glGenBuffers(1, &indices);
    const GLushort some[3] = {0, 1, 2};
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(some), some, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &indices);
    // Wipes the first draw, so that the white pixel below can only come from the second one.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    atlas->drawQuads();
    EXPECT_TRUE(test::PixelNear(readPixel(4, 8), test::Pixel{255, 255, 255, 255}));
    EXPECT_TRUE(test::PixelNear(readPixel(12, 8), test::Pixel{0, 0, 0, 0}));
}

TEST_F(TextureAtlasTest, BatchCommandDrawsTheAtlasInOneCall) {
    InstalledRenderer installed;
    auto* texture = new Texture2D();
    const std::vector<uint8_t> blue = {0, 0, 255, 255};
    ASSERT_TRUE(texture->initWithData(blue.data(), 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, 4);
    texture->release();
    V3F_C4B_T2F_Quad left = makeQuad(-1, -1, -0.5f, 1), right = makeQuad(0.5f, -1, 1, 1);
    atlas->updateQuad(&left, 0);
    atlas->updateQuad(&right, 1);

    BatchCommand command;
    command.init(0, GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR),
                 BlendFunc::DISABLE, atlas, Mat4::IDENTITY);
    // The renderer is given the command's address, so the command has to stay alive until render()
    // has run.
    installed.renderer.addCommand(&command);
    GLRecorder recorder;
    installed.renderer.render();
    // The quads lie apart on the surface, but they share an atlas and go out in a single call.
    EXPECT_EQ(recorder.count("glDrawElements"), 1u);
    EXPECT_EQ(installed.renderer.getDrawnBatches(), 1);
    const test::Pixel kBlue = {0, 0, 255, 255}, kClear = {0, 0, 0, 0};
    EXPECT_TRUE(test::PixelNear(readPixel(1, 8), kBlue));
    EXPECT_TRUE(test::PixelNear(readPixel(8, 8), kClear));
    EXPECT_TRUE(test::PixelNear(readPixel(14, 8), kBlue));
}

}  // namespace
}  // namespace stage
