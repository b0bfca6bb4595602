/*
 * Checks when an atlas can switch from 16-bit to 32-bit indices and what changes with it: the
 * capacity limit, the accessor that holds the indices and the index type of the draw. Whether the
 * switch is possible is read from the shared Configuration.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Configuration.h"
#include "stage/renderer/TextureAtlas.h"
#include "support/gl/GLRecorder.h"
#include "support/gl/GLTest.h"
#include "tests/renderer/RenderTestSupport.h"

#include <vector>

namespace stage {
namespace {

// Atlases asked for 32-bit indices, in a context that has them (the headless one does)
// and in one that does not.
class TextureAtlasWideIndicesTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Extensions are known only once this has run, so it has to come before the check.
        Configuration::getInstance()->gatherGPUInfo();
        ASSERT_TRUE(Configuration::getInstance()->checkForGLExtension("GL_OES_element_index_uint"));
    }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(TextureAtlasWideIndicesTest, WideAtlasesGrowPastSixteenBitIndices) {
    TextureAtlas* atlas = TextureAtlas::createWithTexture(nullptr, 3);
    ASSERT_NE(atlas, nullptr);
    EXPECT_FALSE(atlas->hasWideIndices());
    EXPECT_EQ(atlas->getMaxCapacity(), TextureAtlas::MAX_CAPACITY);
    EXPECT_TRUE(atlas->useWideIndices());
    EXPECT_TRUE(atlas->hasWideIndices());
    // After the switch only the 32-bit array exists, so callers of the 16-bit accessor get null.
    EXPECT_EQ(atlas->getIndices(), nullptr);
    const std::vector<GLuint> expected = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9};
    EXPECT_EQ(std::vector<GLuint>(atlas->getWideIndices(), atlas->getWideIndices() + 18), expected);

    const ssize_t big = TextureAtlas::MAX_CAPACITY + 100;
    ASSERT_TRUE(atlas->resizeCapacity(big));
    EXPECT_EQ(atlas->getCapacity(), big);
    // The last quad's highest vertex: 16484 quads give 65935, which 16 bits can't hold.
    EXPECT_EQ(atlas->getWideIndices()[big * 6 - 3], GLuint(big * 4 - 1));
    EXPECT_FALSE(atlas->resizeCapacity(TextureAtlas::MAX_WIDE_CAPACITY + 1));
    EXPECT_EQ(atlas->getCapacity(), big);

    // A wide atlas draws with 32-bit indices.
    test::InstalledRenderer installed;
    test::GLRecorder recorder;
    // Raises the total without writing quads; the checks look only at the call and the counters.
    atlas->increaseTotalQuadsWith(big);
    atlas->drawQuads();
    ASSERT_EQ(recorder.count("glDrawElements"), 1u);
    EXPECT_EQ(recorder.named("glDrawElements")[0].args[2], GL_UNSIGNED_INT);
    EXPECT_EQ(installed.renderer.getDrawnVertices(), big * 6);
}

TEST_F(TextureAtlasWideIndicesTest, ContextsWithoutThemKeepSixteenBits) {
    // A new Configuration that hasn't gathered anything reports no extensions.
    Configuration::destroyInstance();
    TextureAtlas* atlas = TextureAtlas::createWithTexture(nullptr, 3);
    EXPECT_FALSE(atlas->useWideIndices());
    EXPECT_FALSE(atlas->hasWideIndices());
    ASSERT_NE(atlas->getIndices(), nullptr);
    // The last index of the third quad: 4 * 2 + 1.
    EXPECT_EQ(atlas->getIndices()[17], 9);
    EXPECT_FALSE(atlas->resizeCapacity(TextureAtlas::MAX_CAPACITY + 1));
    // Fills the shared instance again for the tests that follow.
    Configuration::getInstance()->gatherGPUInfo();
}

}  // namespace
}  // namespace stage
