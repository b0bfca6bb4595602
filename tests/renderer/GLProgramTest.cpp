/*
 * Checks a single GLProgram from compiling and linking through to deletion, and the cache of
 * uniform values it keeps in between. Shader sources are compiled for real, while a GLRecorder
 * counts the uniform calls that get through, so a repeated value shows up as a missing call.
 * Built-in uniforms take their matrices and time from the global DirectorLink, which tests replace
 * and TearDown resets. A program has to be in use before its uniforms are set, because GL writes
 * them to the current program.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "support/gl/GLRecorder.h"
#include "support/gl/GLTest.h"

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace stage {
namespace {

using test::GLRecorder;

const char* const kVertex = R"(
attribute vec4 a_position;
void main() { gl_Position = ST_MVPMatrix * a_position; }
)";

// Reads u_colors[0] and u_colors[3]. GL may report an array only up to its highest used element,
// so using the last one makes the reported size 4. Adding u_scale and ST_Texture1 to the output
// keeps them active too.
const char* const kFragmentWithArrays = R"(
precision lowp float;
uniform vec4 u_colors[4];
uniform float u_scale;
void main() { gl_FragColor = (u_colors[0] + u_colors[3]) * u_scale + texture2D(ST_Texture1, vec2(0.0)); }
)";

// The sum uses all four time built-ins, so that none is dropped at link time and each gets a
// location.
const char* const kTimeVertex = R"(
attribute vec4 a_position;
varying vec4 v_time;
void main() { gl_Position = a_position; v_time = ST_Time + ST_SinTime + ST_CosTime + ST_Random01; }
)";

const char* const kTimeFragment = R"(
precision lowp float;
varying vec4 v_time;
void main() { gl_FragColor = v_time; }
)";

class GLProgramTest : public test::GLTest {
protected:
    // The link is global and would otherwise feed a test's projection or clock to the tests after
    // it.
    void TearDown() override {
        setDirectorLink(DirectorLink());
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

// The program lists the uniforms and attributes found after linking. User uniforms are looked up
// by name; built-ins are left out of that list and reached by slot number instead.
TEST_F(GLProgramTest, RecordsUserUniformsAndAttributes) {
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, kFragmentWithArrays);
    ASSERT_NE(program, nullptr);
    EXPECT_NE(program->getProgram(), 0u);
    EXPECT_EQ(program->getVertexShader(), 0u) << "shaders go once linked";

    // The array uniform is recorded without GL's "[0]" suffix; ST_ names are not user uniforms.
    EXPECT_EQ(program->getUniforms().size(), 2u);
    Uniform* colors = program->getUniform("u_colors");
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->size, 4);
    EXPECT_EQ(colors->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    EXPECT_EQ(colors->location, program->getUniformLocation("u_colors"));
    EXPECT_EQ(program->getUniform("ST_Texture1"), nullptr);
    EXPECT_EQ(program->getUniform("missing"), nullptr);

    VertexAttrib* position = program->getVertexAttrib(GLProgram::ATTRIBUTE_NAME_POSITION);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->index, static_cast<GLuint>(GLProgram::VERTEX_ATTRIB_POSITION));
    // The shader has no a_color, so there is no entry for it.
    EXPECT_EQ(program->getVertexAttrib("a_color"), nullptr);

    // A built-in slot gets a real location only if the shader uses that uniform. This one uses the
    // combined matrix but not the projection alone, which stays at -1.
    EXPECT_NE(program->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), -1);
    EXPECT_EQ(program->getBuiltinUniformLocation(GLProgram::UNIFORM_P_MATRIX), -1);
}

TEST_F(GLProgramTest, UpdateUniformsSetsPresentSamplersOnce) {
    // Recording starts before the program is created, because creating it already sets the sampler
    // units.
    GLRecorder recorder;
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, kFragmentWithArrays);
    ASSERT_NE(program, nullptr);
    const GLint sampler1 = program->getBuiltinUniformLocation(GLProgram::UNIFORM_SAMPLER1);
    ASSERT_NE(sampler1, -1);
    auto samplers = recorder.named("glUniform1i");
    ASSERT_EQ(samplers.size(), 1u) << "only ST_Texture1 is present";
    // ST_Texture1 has to read from texture unit 1, so the call carries its location and the value
    // 1.
    EXPECT_EQ(samplers[0].args, (std::vector<double>{static_cast<double>(sampler1), 1}));
    recorder.clear();
    program->updateUniforms();
    EXPECT_EQ(recorder.count("glUniform1i"), 0u) << "the value cache already holds unit 1";
}

// Each setter compares with the last value sent to that location and calls GL only on a
// difference: 2, 2, 3 gives two calls. Location -1, which GL uses for a uniform that is not there,
// is dropped before any call.
TEST_F(GLProgramTest, UniformCacheSendsOnlyChangedValues) {
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, kFragmentWithArrays);
    ASSERT_NE(program, nullptr);
    program->use();
    const GLint scale = program->getUniformLocation("u_scale");
    const GLint colors = program->getUniformLocation("u_colors");

    GLRecorder recorder;
    program->setUniformLocationWith1f(scale, 2.0f);
    program->setUniformLocationWith1f(scale, 2.0f);
    EXPECT_EQ(recorder.count("glUniform1f"), 1u);
    program->setUniformLocationWith1f(scale, 3.0f);
    EXPECT_EQ(recorder.count("glUniform1f"), 2u);
    program->setUniformLocationWith1f(-1, 5.0f);
    program->setUniformLocationWith4f(-1, 1, 2, 3, 4);
    EXPECT_EQ(recorder.count("glUniform1f"), 2u) << "location -1 never sends";
    EXPECT_EQ(recorder.count("glUniform4f"), 0u);

    // Both halves are equal, so the call with two vectors begins with the very data already
    // cached. It must still be sent, as 8 floats are now given where 4 were stored; comparing only
    // the common part would miss it.
    const float values[8] = {1, 2, 3, 4, 1, 2, 3, 4};
    program->setUniformLocationWith4fv(colors, values, 1);
    program->setUniformLocationWith4fv(colors, values, 2);  // longer: a change
    program->setUniformLocationWith4fv(colors, values, 2);
    auto sent = recorder.named("glUniform4fv");
    ASSERT_EQ(sent.size(), 2u);
    // args[1] is the vector count, so the last call that got through is the longer one.
    EXPECT_EQ(sent[1].args[1], 2);
}

TEST_F(GLProgramTest, SameFourFloatsSentOnce) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    ASSERT_NE(program, nullptr);
    program->use();
    const GLint color = program->getUniformLocation("u_color");
    // Sent before recording starts, so that the cached value is known and differs from the first
    // one below.
    program->setUniformLocationWith4f(color, 0, 0, 0, 0);
    GLRecorder recorder;
    program->setUniformLocationWith4f(color, 0.1f, 0.2f, 0.3f, 0.4f);
    program->setUniformLocationWith4f(color, 0.1f, 0.2f, 0.3f, 0.4f);
    // Only the fourth component differs, which shows that the comparison covers the whole vector.
    // Of the three calls the first and this one get through.
    program->setUniformLocationWith4f(color, 0.1f, 0.2f, 0.3f, 0.5f);
    EXPECT_EQ(recorder.count("glUniform4f"), 2u);
}

// One program uses only the projection matrix and the other only the combined one. Each must get
// exactly one matrix call, so nothing is sent for a built-in the shader does not use.
TEST_F(GLProgramTest, BuiltinsGoOnlyToProgramsThatDeclareThem) {
    GLProgram* noMVP = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(noMVP, nullptr);
    Mat4 projection;
    projection.m[0] = 2;
    DirectorLink link;
    // The lambda captures nothing and reads this static copy, so it stays valid for as long as the
    // link is installed.
    static Mat4 s_projection;
    s_projection = projection;
    link.projectionMatrix = [] { return s_projection; };
    setDirectorLink(link);

    noMVP->use();
    GLRecorder recorder;
    Mat4 modelView;
    modelView.m[12] = 5;
    noMVP->setUniformsForBuiltins(modelView);
    auto matrices = recorder.named("glUniformMatrix4fv");
    ASSERT_EQ(matrices.size(), 1u) << "ST_PMatrix only";
    EXPECT_EQ(matrices[0].args[0], noMVP->getBuiltinUniformLocation(GLProgram::UNIFORM_P_MATRIX));
    // In the recorded call the matrix values start at args[2].
    EXPECT_EQ(matrices[0].args[2], 2);  // m[0] of the projection

    GLProgram* mvp = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(mvp, nullptr);
    mvp->use();
    recorder.clear();
    mvp->setUniformsForBuiltins(modelView);
    matrices = recorder.named("glUniformMatrix4fv");
    ASSERT_EQ(matrices.size(), 1u) << "ST_MVPMatrix only";
    // The projection stands on the left, so the model-view transform is applied to a vertex first.
    // Swapping the factors would give a different matrix.
    const Mat4 expected = projection * modelView;
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(matrices[0].args[2 + i], expected.m[i]) << i;
    recorder.clear();
    mvp->setUniformsForBuiltins(modelView);
    EXPECT_EQ(recorder.count("glUniformMatrix4fv"), 0u) << "unchanged: the cache holds it";
}

// 120 frames at 1/60 second each make a time of 2 seconds. ST_Time then carries t/10, t, 2t and
// 4t, which is 0.2, 2, 4 and 8, while the sine and cosine vectors use t/8, t/4, t/2 and t.
TEST_F(GLProgramTest, TimeUniformsFollowTheFrameClock) {
    DirectorLink link;
    link.totalFrames = [] { return 120u; };
    link.animationInterval = [] { return 1.0 / 60.0; };
    setDirectorLink(link);

    GLProgram* program = GLProgram::createWithByteArrays(kTimeVertex, kTimeFragment);
    ASSERT_NE(program, nullptr);
    program->use();
    GLRecorder recorder;
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    const double time = 2.0;
    // Gives the arguments of the call that went to a built-in's location, or an empty vector if
    // there was none. The size checks below expect 5: the location and four components.
    auto find = [&](int slot) {
        for (const auto& call : recorder.named("glUniform4f"))
            if (call.args[0] == program->getBuiltinUniformLocation(slot)) return call.args;
        return std::vector<double>();
    };
    const std::vector<double> expectedTime{0.2, 2, 4, 8};
    const std::vector<double> expectedSin{std::sin(time / 8), std::sin(time / 4), std::sin(time / 2), std::sin(time)};
    const std::vector<double> expectedCos{std::cos(time / 8), std::cos(time / 4), std::cos(time / 2), std::cos(time)};
    auto timeArgs = find(GLProgram::UNIFORM_TIME);
    auto sinArgs = find(GLProgram::UNIFORM_SIN_TIME);
    auto cosArgs = find(GLProgram::UNIFORM_COS_TIME);
    auto randomArgs = find(GLProgram::UNIFORM_RANDOM01);
    ASSERT_EQ(timeArgs.size(), 5u);
    ASSERT_EQ(sinArgs.size(), 5u);
    ASSERT_EQ(cosArgs.size(), 5u);
    ASSERT_EQ(randomArgs.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        // The values went to GL as floats, so they are compared with doubles within a small
        // tolerance. The random components can only be checked for their range, from 0 up to but
        // not including 1.
        EXPECT_NEAR(timeArgs[1 + i], expectedTime[i], 1e-5);
        EXPECT_NEAR(sinArgs[1 + i], expectedSin[i], 1e-5);
        EXPECT_NEAR(cosArgs[1 + i], expectedCos[i], 1e-5);
        EXPECT_GE(randomArgs[1 + i], 0.0);
        EXPECT_LT(randomArgs[1 + i], 1.0);
    }
}

// createWithByteArrays gives null for either kind of failure, so its callers need a single check.
TEST_F(GLProgramTest, CompileAndLinkFailuresGiveNull) {
    // Does not compile.
    EXPECT_EQ(GLProgram::createWithByteArrays("void main() { gl_Position = nonsense; }", kTimeFragment), nullptr);
    // Compiles, but the fragment stage reads a varying the vertex stage never writes.
    const char* fragment = R"(
precision lowp float;
varying vec4 v_missing;
void main() { gl_FragColor = v_missing; }
)";
    EXPECT_EQ(GLProgram::createWithByteArrays(kVertex, fragment), nullptr);

    // Goes through the same steps by hand to show which one fails: both shaders compile, so init
    // succeeds, and the missing varying is only found by link.
    auto* program = new GLProgram();
    ASSERT_TRUE(program->initWithByteArrays(kVertex, fragment));
    EXPECT_FALSE(program->link());
    program->release();
}

TEST_F(GLProgramTest, ShaderLogsExplainCompileErrors) {
    auto* program = new GLProgram();
    // The undeclared name makes the vertex shader fail, and its log must mention that name. No
    // fragment source is given, so the fragment log stays empty.
    EXPECT_FALSE(program->initWithByteArrays("void main() { gl_Position = nonsense; }", nullptr));
    EXPECT_NE(program->getVertexShaderLog().find("nonsense"), std::string::npos) << program->getVertexShaderLog();
    EXPECT_EQ(program->getFragmentShaderLog(), "");
    program->release();
}

TEST_F(GLProgramTest, DescriptionNamesTheGLObjects) {
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, kFragmentWithArrays);
    ASSERT_NE(program, nullptr);
    char expected[160];
    // The address is printed in upper-case hex, padded to at least 8 digits. Both shader names are
    // 0 because linking has already let the shaders go.
    std::snprintf(expected, sizeof(expected), "<GLProgram = %08zX | Program = %i, VertexShader = 0, FragmentShader = 0>",
                  reinterpret_cast<size_t>(program), static_cast<int>(program->getProgram()));
    EXPECT_EQ(program->getDescription(), expected);
}

TEST_F(GLProgramTest, DestructorDeletesTheProgram) {
    auto* program = new GLProgram();
    ASSERT_TRUE(program->initWithByteArrays(kVertex, kFragmentWithArrays));
    ASSERT_TRUE(program->link());
    const GLuint name = program->getProgram();
    // Starts after linking, so that the first recorded call comes from the release. The test holds
    // the only reference, which makes that release run the destructor.
    GLRecorder recorder;
    program->release();
    ASSERT_EQ(recorder.count("glDeleteProgram"), 1u);
    EXPECT_EQ(recorder.calls()[0].args[0], name);
}

}  // namespace
}  // namespace stage
