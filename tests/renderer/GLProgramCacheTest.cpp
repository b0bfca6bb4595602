/*
 * Checks how the shared program cache creates, stores, replaces and rebuilds GL programs by key.
 * The tests go through the singleton from getInstance, so a program stored under a key in one test
 * can still be there later; tests that need untouched keys call destroyInstance first, and those
 * that put their own program under a built-in key destroy the cache again at the end. Reference
 * counts serve as evidence of who holds a program, and raw GL queries show whether it really
 * linked.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "support/gl/GLTest.h"

#include <set>
#include <string>

namespace stage {
namespace {

class GLProgramCacheTest : public test::GLTest {
protected:
    // Programs from createWithByteArrays are held by the autorelease pool, so clearing it here
    // stops them from living on into the next test.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// Walks the indices from 0 and collects the GL names in a set. A size of 18 therefore proves both
// the number of built-ins and that no two keys share a GL program.
TEST_F(GLProgramCacheTest, BuildsEveryBuiltinProgram) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    std::set<GLuint> names;
    for (int type = 0; type < GLProgramCache::BUILTIN_PROGRAM_COUNT; ++type) {
        const char* key = GLProgramCache::builtinProgramKey(type);
        ASSERT_NE(key, nullptr);
        GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(program, nullptr) << key;
        EXPECT_NE(program->getProgram(), 0u) << key;
        GLint linked = GL_FALSE;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << key;
        names.insert(program->getProgram());
    }
    EXPECT_EQ(names.size(), 18u);
    // Index 17 is the last valid one, and the first index past the end gives null instead of
    // reading beyond the keys.
    EXPECT_EQ(std::string(GLProgramCache::builtinProgramKey(17)), "Shader3DSkinPositionTexture");
    EXPECT_EQ(GLProgramCache::builtinProgramKey(18), nullptr);

    Uniform* palette = cache->getGLProgram(GLProgram::SHADER_3D_SKINPOSITION_TEXTURE)->getUniform("u_matrixPalette");
    ASSERT_NE(palette, nullptr);
    // For an array uniform, size counts elements, not bytes or floats.
    EXPECT_EQ(palette->size, 180);
}

TEST_F(GLProgramCacheTest, UnknownKeyGivesNull) {
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram("ShaderPositionTextureColor_etc"), nullptr);
}

// Only the shared cache holds the built-in programs; one made apart starts empty.
TEST_F(GLProgramCacheTest, ACacheMadeApartHasNoBuiltinPrograms) {
    // Made with new and not put in the pool, so the test owns the only reference and must release
    // it itself.
    auto* own = new GLProgramCache();
    EXPECT_EQ(own->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR), nullptr);
    own->loadDefaultGLPrograms();
    EXPECT_NE(own->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR), nullptr);
    own->release();
}

// Traces the counts of two programs through one key. first goes from 1 to 2 when added, stays at 2
// when added again, and drops to 1 when second replaces it. second goes from 1 to 2, then back to
// 1 when null empties the key.
TEST_F(GLProgramCacheTest, AddingKeepsOneReferencePerKey) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* first = GLProgram::createWithByteArrays(
        "attribute vec4 a_position; void main() { gl_Position = a_position; }",
        "void main() { gl_FragColor = vec4(1.0); }");
    ASSERT_NE(first, nullptr);
    first->retain();
    // Drops the pool's reference so that only the test's own remains; the counts below start from
    // a known 1.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(first->getReferenceCount(), 1u);

    cache->addGLProgram(first, "custom");
    cache->addGLProgram(first, "custom");
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(cache->getGLProgram("custom"), first);

    // Has no shaders and is never linked, which is enough here because the cache stores whatever
    // program it is given.
    GLProgram* second = new GLProgram();
    cache->addGLProgram(second, "custom");
    EXPECT_EQ(first->getReferenceCount(), 1u) << "the replaced program is released";
    EXPECT_EQ(second->getReferenceCount(), 2u);
    cache->addGLProgram(nullptr, "custom");
    EXPECT_EQ(cache->getGLProgram("custom"), nullptr);
    EXPECT_EQ(second->getReferenceCount(), 1u);
    second->release();
    first->release();
}

// Callers keep GLProgram pointers across a reload, so the object must stay the same while the GL
// program inside it is replaced.
TEST_F(GLProgramCacheTest, ReloadRebuildsInPlace) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(program, nullptr);
    const GLuint before = program->getProgram();
    cache->reloadDefaultGLPrograms();
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR), program);
    EXPECT_NE(program->getProgram(), 0u);
    // The old GL program has not been deleted yet, so GL cannot hand out its name again and the
    // two names must differ.
    EXPECT_NE(program->getProgram(), before);
    // Uniform locations belong to one linked program, so they have to be looked up again after the
    // rebuild.
    EXPECT_NE(program->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), -1);
    // The rebuilt programs replace GL objects the lost context took with it; here the
    // old ones still exist, so delete them.
    glDeleteProgram(before);
}

TEST_F(GLProgramCacheTest, DestroyReleasesThePrograms) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(program, nullptr);
    // Keeps the program alive past the cache, so that its count can still be read: 2 before
    // destroyInstance, 1 after.
    program->retain();
    GLProgramCache::destroyInstance();
    EXPECT_EQ(program->getReferenceCount(), 1u);
    program->release();
    // The next getInstance makes a new cache, which builds the program again on lookup.
    EXPECT_NE(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR), nullptr);
}

// Built-in programs compile when first looked up; a key the game took over before that
// keeps what the game put there, and loadDefaultGLPrograms fills in only the free keys.
TEST_F(GLProgramCacheTest, BuiltinKeysTakenOverBeforeFirstLookupStayTheGames) {
    // Starts from a cache in which no built-in has been looked up yet, as earlier tests may have
    // compiled them.
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* custom = new GLProgram();
    cache->addGLProgram(custom, GLProgram::SHADER_NAME_POSITION_COLOR);
    // Storing null is not the same as never having touched the key: a later lookup gives null and
    // does not compile the built-in.
    cache->addGLProgram(nullptr, GLProgram::SHADER_NAME_POSITION_TEXTURE);
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR), custom);
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE), nullptr) << "a removed key stays empty";

    // A lookup of another key compiles only that one, and it is the same object after.
    GLProgram* label = cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_NORMAL);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_NORMAL), label);

    cache->loadDefaultGLPrograms();
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR), custom);
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_NORMAL), label);
    GLProgram* texture = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    ASSERT_NE(texture, nullptr) << "loading the defaults fills the free keys";
    EXPECT_NE(texture->getProgram(), 0u);
    // The cache still holds its own reference after this. Destroying the cache drops that one too,
    // and keeps later tests from finding custom under a built-in key.
    custom->release();
    GLProgramCache::destroyInstance();
}

// After a lost context only the programs made so far are rebuilt; the others still
// compile on their first lookup.
TEST_F(GLProgramCacheTest, ReloadLeavesUnusedBuiltinsForLater) {
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* used = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(used, nullptr);
    const GLuint before = used->getProgram();
    cache->reloadDefaultGLPrograms();
    EXPECT_NE(used->getProgram(), before);
    glDeleteProgram(before);
    // This key was not looked up before the reload, so its first compile happens here and must
    // give a linked program.
    GLProgram* later = cache->getGLProgram(GLProgram::SHADER_3D_POSITION);
    ASSERT_NE(later, nullptr);
    GLint linked = GL_FALSE;
    glGetProgramiv(later->getProgram(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    GLProgramCache::destroyInstance();
}

}  // namespace
}  // namespace stage
