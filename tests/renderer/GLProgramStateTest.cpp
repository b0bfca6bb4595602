/*
 * Checks the per-material state that stores uniform values and vertex attributes for a program and
 * sends them to GL on apply. Most tests build a state for a small two-sampler program, store
 * values by name, apply it, and then read what reached GL from a GLRecorder, from GL queries or
 * from a drawn pixel. Texture units, stored values and attribute pointers belong to the state,
 * while the program keeps its own cache of the uniform values already sent, so an unchanged value
 * may produce no GL call.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/GLProgramStateCache.h"
#include "stage/renderer/GLStateCache.h"
#include "support/gl/GLRecorder.h"
#include "support/gl/GLTest.h"

#include <string>
#include <vector>

namespace stage {
namespace {

using test::GLRecorder;
using test::PixelNear;

// ST_MVPMatrix is used without being declared here; GLProgram supplies the declaration when it
// compiles the source.
const char* const kVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
void main() { gl_Position = ST_MVPMatrix * a_position; v_texCoord = a_texCoord; }
)";

// Both samplers and the tint feed the output colour, so the linker cannot drop any of them as
// unused. The expected uniform count of 3 relies on that.
const char* const kTwoSamplers = R"(
precision lowp float;
varying vec2 v_texCoord;
uniform sampler2D u_first;
uniform sampler2D u_second;
uniform vec4 u_tint;
void main() { gl_FragColor = texture2D(u_first, v_texCoord) * texture2D(u_second, v_texCoord) * u_tint; }
)";

class GLProgramStateTest : public test::GLTest {
protected:
    // After this the program has two references, one in the autorelease pool and one held by the
    // test. Counts in the tests start from that 2.
    void SetUp() override {
        test::GLTest::SetUp();
        _program = GLProgram::createWithByteArrays(kVertex, kTwoSamplers);
        ASSERT_NE(_program, nullptr);
        _program->retain();
    }

    // Arrays and texture units 0 to 2 are reset through the state cache, so that its record and GL
    // stay in step. Clearing the pool frees the states made with create along with their
    // references to the program. The null check covers a SetUp that stopped at its assertion.
    void TearDown() override {
        GL::enableVertexAttribs(0);
        GL::bindTexture2DN(1, 0);
        GL::bindTexture2DN(2, 0);
        GL::bindTexture2D(0);
        PoolManager::getInstance()->getCurrentPool()->clear();
        if (_program != nullptr) _program->release();
    }

    GLProgram* _program = nullptr;
};

// Asking by name and asking by program must lead to the same shared state. It is not autoreleased,
// hence a count of 1 rather than 2.
TEST_F(GLProgramStateTest, SharedStatesComeFromTheCache) {
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("no such program"), nullptr);
    GLProgramState* a = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    GLProgramState* b = GLProgramState::getOrCreateWithGLProgram(
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->getReferenceCount(), 1u) << "the cache holds the only reference";

    // The shared state keeps its program alive as long as the cache lives.
    GLProgramState* own = GLProgramState::getOrCreateWithGLProgram(_program);
    EXPECT_EQ(_program->getReferenceCount(), 3u);  // autorelease pool, this test, the state
    // The cache holds the only reference to the state, so destroying it frees the state, which
    // gives back its program: 3 becomes 2. own dangles from here on and must not be dereferenced.
    GLProgramStateCache::destroyInstance();
    EXPECT_EQ(_program->getReferenceCount(), 2u);
    (void)own;
}

// The count of 3 covers u_first, u_second and u_tint; the built-in matrix is not among them.
// Setting an unknown name or location must neither add an entry nor fail.
TEST_F(GLProgramStateTest, UnknownNamesAreIgnored) {
    GLProgramState* state = GLProgramState::create(_program);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getUniformCount(), 3);
    state->setUniformFloat("u_missing", 1.0f);
    state->setUniformVec4(12345, Vec4(1, 2, 3, 4));
    EXPECT_EQ(state->getUniformCount(), 3);
    EXPECT_EQ(state->getUniformValue("u_missing"), nullptr);
    EXPECT_NE(state->getUniformValue("u_tint"), nullptr);

    // An attribute the program does not have sets no flag, so applying the attributes has nothing
    // to send.
    state->setVertexAttribPointer("a_missing", 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    GLRecorder recorder;
    state->applyAttributes(true);
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(GLProgramStateTest, SamplersGetUnitsFromOne) {
    GLProgramState* state = GLProgramState::create(_program);
    ASSERT_NE(state, nullptr);
    // u_first takes unit 1 and u_second unit 2. Setting u_first again changes only the texture on
    // unit 1, so the units should end with textures[2] and textures[1].
    GLuint textures[3];
    glGenTextures(3, textures);
    state->setUniformTexture("u_first", textures[0]);
    state->setUniformTexture("u_second", textures[1]);
    state->setUniformTexture("u_first", textures[2]);  // keeps unit 1

    GLRecorder recorder;
    state->apply(Mat4::IDENTITY);
    const GLint first = _program->getUniformLocation("u_first");
    const GLint second = _program->getUniformLocation("u_second");
    bool sawFirst = false;
    bool sawSecond = false;
    // args[0] is the uniform location and args[1] the unit given to the sampler. Other samplers
    // may be set as well, so only the two known locations are looked at.
    for (const auto& call : recorder.named("glUniform1i")) {
        if (call.args[0] == first) sawFirst = (call.args[1] == 1);
        if (call.args[0] == second) sawSecond = (call.args[1] == 2);
    }
    EXPECT_TRUE(sawFirst);
    EXPECT_TRUE(sawSecond);
    GLint bound = 0;
    // Asks GL itself which texture each unit holds, as the sampler values alone do not show that
    // the right texture was bound.
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), textures[2]);
    glActiveTexture(GL_TEXTURE2);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), textures[1]);
    // The textures are deleted by a raw call the state cache does not see. It must forget its
    // bindings, or a later texture that gets one of these names would be taken as already bound.
    GL::invalidateStateCache();
    glDeleteTextures(3, textures);
}

// Locations and units belong to one program. Even with the same source in both programs, the state
// must drop its stored textures and point its uniform entries at the new program.
TEST_F(GLProgramStateTest, SwitchingProgramsForgetsValues) {
    GLProgramState* state = GLProgramState::create(_program);
    ASSERT_NE(state, nullptr);
    state->setUniformTexture("u_first", 5u);
    state->setUniformTexture("u_second", 6u);

    GLProgram* other = GLProgram::createWithByteArrays(kVertex, kTwoSamplers);
    ASSERT_NE(other, nullptr);
    state->setGLProgram(other);
    EXPECT_EQ(state->getGLProgram(), other);
    EXPECT_EQ(state->getUniformValue("u_first")->getUniform()->location, other->getUniformLocation("u_first"));

    // Under the old program u_second had unit 2. It is now the first texture set, so it gets unit
    // 1.
    state->setUniformTexture("u_second", 7u);
    GLRecorder recorder;
    state->apply(Mat4::IDENTITY);
    bool secondOnUnitOne = false;
    for (const auto& call : recorder.named("glUniform1i"))
        if (call.args[0] == other->getUniformLocation("u_second")) secondOnUnitOne = (call.args[1] == 1);
    EXPECT_TRUE(secondOnUnitOne) << "unit handout starts again at 1";
    GL::invalidateStateCache();
}

TEST_F(GLProgramStateTest, PlainValueReplacesCallback) {
    GLProgramState* state = GLProgramState::create(_program);
    ASSERT_NE(state, nullptr);
    int calls = 0;
    // The callback runs during apply, in place of a stored value, and receives the uniform it was
    // registered for.
    state->setUniformCallback("u_tint", [&calls](GLProgram*, Uniform* uniform) {
        ++calls;
        EXPECT_EQ(uniform->name, "u_tint");
    });
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(calls, 1);

    // Replaces the callback, so calls stays at 1 through the two applies that follow.
    state->setUniformVec4("u_tint", Vec4(0.5f, 0.25f, 1.0f, 1.0f));
    GLRecorder recorder;
    state->apply(Mat4::IDENTITY);
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(calls, 1);
    auto sent = recorder.named("glUniform4f");
    ASSERT_EQ(sent.size(), 1u) << "sent once; the second apply stops at the value cache";
    // The location comes first, then the four components. 0.5, 0.25 and 1 are exact in binary, so
    // comparing them as doubles needs no tolerance.
    EXPECT_EQ(sent[0].args, (std::vector<double>{static_cast<double>(_program->getUniformLocation("u_tint")), 0.5,
                                                 0.25, 1.0, 1.0}));
}

TEST_F(GLProgramStateTest, ApplyDrawsWithTheStoredValues) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    // The state keeps only the pointers, and GL reads the arrays at glDrawArrays, so the data must
    // still exist then.
    static const float positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    static const float coordinates[] = {0, 0, 1, 0, 0, 1, 1, 1};
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT, GL_FALSE, 0,
                                  const_cast<float*>(positions));
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0,
                                  const_cast<float*>(coordinates));
    EXPECT_EQ(state->getVertexAttribsFlags(), static_cast<uint32_t>(VERTEX_ATTRIB_FLAG_POSITION |
                                                                    VERTEX_ATTRIB_FLAG_TEX_COORD));
    state->setUniformVec4("u_color", Vec4(1.0f, 0.5f, 1.0f, 1.0f));

    // The texel (200, 200, 100) times the colour (1, 0.5, 1) gives (200, 100, 100). Blending with
    // GL_ONE and GL_ZERO writes that result unmixed with what was in the target.
    const GLuint texture = makeTexture(1, 1, {200, 200, 100, 255});
    GL::blendFunc(GL_ONE, GL_ZERO);
    // Bound directly to unit 0 and not through the state, which hands out units from 1.
    GL::bindTexture2D(texture);
    state->apply(Mat4::IDENTITY);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_TRUE(PixelNear(readPixel(8, 8), {200, 100, 100, 255}));
    GL::bindTexture2D(0);
    glDeleteTextures(1, &texture);
}

// The vector passed in is a temporary that is gone after the call, so the state has to keep the
// data itself for as long as the attribute points to it.
TEST_F(GLProgramStateTest, HandedOverAttributeDataLivesAsLongAsTheAttributeUsesIt) {
    GLProgramState* state = GLProgramState::create(_program);
    ASSERT_NE(state, nullptr);
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0,
                                  std::vector<GLfloat>{0.25f, 0.5f, 0.75f, 1.0f});
    GLRecorder recorder;
    state->applyAttributes();
    auto pointers = recorder.named("glVertexAttribPointer");
    ASSERT_EQ(pointers.size(), 1u);
    EXPECT_EQ(pointers[0].args[0], GLProgram::VERTEX_ATTRIB_TEX_COORD);
    // The recorder stores arguments as doubles. A double holds whole numbers up to 2^53 exactly,
    // so an ordinary user-space address survives the trip and can be turned back into a pointer.
    const auto* data = reinterpret_cast<const GLfloat*>(static_cast<uintptr_t>(pointers[0].args[5]));
    EXPECT_EQ(data[0], 0.25f);
    EXPECT_EQ(data[3], 1.0f);
    // Replaced by caller-owned data: the old copy is freed (the leak checker sees the rest).
    static const GLfloat kept[] = {1, 2};
    // This overload takes a plain pointer and copies nothing, so the next apply must pass the
    // address of kept itself.
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0,
                                  const_cast<GLfloat*>(kept));
    recorder.clear();
    state->applyAttributes();
    ASSERT_EQ(recorder.named("glVertexAttribPointer").size(), 1u);
    EXPECT_EQ(recorder.named("glVertexAttribPointer")[0].args[5],
              static_cast<double>(reinterpret_cast<uintptr_t>(kept)));
    GL::enableVertexAttribs(0);
}

}  // namespace
}  // namespace stage
