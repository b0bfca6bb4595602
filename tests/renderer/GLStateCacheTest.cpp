/*
 * Checks the layer that remembers GL state and passes on only the calls that change it. Each test
 * sets a known state, starts a GLRecorder, repeats or changes a request, and compares the GL calls
 * that got through. The cache describes one global context, so raw GL calls made behind its back
 * leave it out of date until invalidateStateCache is called. Tests put back what they bind or
 * enable where later ones could be misled.
 */
#include "stage/foundation/Configuration.h"
#include "stage/renderer/GLExtensions.h"
#include "stage/renderer/GLStateCache.h"
#include "support/gl/GLRecorder.h"
#include "support/gl/GLTest.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <string>
#include <vector>

namespace stage {
namespace {

using test::GLRecorder;
using Names = std::vector<std::string>;

class GLStateCacheTest : public test::GLTest {};

TEST_F(GLStateCacheTest, UseProgramTwiceReachesGLOnce) {
    GLuint program = glCreateProgram();
    GLRecorder recorder;
    GL::useProgram(program);
    GL::useProgram(program);
    EXPECT_EQ(recorder.count("glUseProgram"), 1u);
    GL::useProgram(0);
    EXPECT_EQ(recorder.count("glUseProgram"), 2u);
    glDeleteProgram(program);
}

// GL may give a deleted program's name to a new one. If the cache still remembered the name as
// current, using the new program would be skipped.
TEST_F(GLStateCacheTest, DeletingTheCurrentProgramForgetsIt) {
    GLuint program = glCreateProgram();
    GL::useProgram(program);
    GL::useProgram(0);
    GLuint other = glCreateProgram();
    GL::useProgram(other);
    GLRecorder recorder;
    GL::deleteProgram(other);
    // GL only marks a program for deletion while it is in use, so the name is still valid here.
    // Switching to 0 below lets the deletion finish.
    GL::useProgram(other);  // forgotten: reaches GL again
    EXPECT_EQ(recorder.names(), (Names{"glDeleteProgram", "glUseProgram"}));
    GL::useProgram(0);
    GL::deleteProgram(program);
}

TEST_F(GLStateCacheTest, OneZeroBlendDisablesBlendingWithoutBlendFunc) {
    GLRecorder recorder;
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(recorder.names(), (Names{"glEnable", "glBlendFunc"}));
    recorder.clear();
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(recorder.calls().empty());
    // A source factor of one and a destination factor of zero give the plain source colour, the
    // same as no blending, so turning blending off is enough and the factors need not be sent.
    GL::blendFunc(GL_ONE, GL_ZERO);
    ASSERT_EQ(recorder.names(), (Names{"glDisable"}));
    EXPECT_EQ(recorder.calls()[0].args[0], GL_BLEND);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(GLStateCacheTest, TextureUnitsSwitchOnlyWhenNeeded) {
    GLRecorder recorder;
    // Both units get the same texture name. The second bind must still reach GL, as each unit has
    // its own binding and the cache keeps them apart.
    GL::bindTexture2DN(1, 7);
    GL::bindTexture2D(7);
    ASSERT_EQ(recorder.names(), (Names{"glActiveTexture", "glBindTexture", "glActiveTexture", "glBindTexture"}));
    EXPECT_EQ(recorder.calls()[0].args[0], GL_TEXTURE1);
    EXPECT_EQ(recorder.calls()[2].args[0], GL_TEXTURE0);
    recorder.clear();
    GL::bindTexture2D(7);
    EXPECT_TRUE(recorder.calls().empty());
    GL::bindTexture2D(8);  // same unit: no glActiveTexture
    EXPECT_EQ(recorder.names(), (Names{"glBindTexture"}));
}

// The texture sits on units 0 and 1 when it is deleted, so both entries must go. Unit 0 is active
// at that point and needs only a bind; unit 1 needs a switch first.
TEST_F(GLStateCacheTest, DeleteTextureForgetsEveryUnitHoldingIt) {
    GLuint name = 0;
    glGenTextures(1, &name);
    GL::bindTexture2DN(1, name);
    GL::bindTexture2D(name);
    GLRecorder recorder;
    GL::deleteTexture(name);
    GL::bindTexture2D(name);
    GL::bindTexture2DN(1, name);
    EXPECT_EQ(recorder.names(),
              (Names{"glDeleteTextures", "glBindTexture", "glActiveTexture", "glBindTexture"}));
    GL::bindTexture2DN(1, 0);
    GL::bindTexture2D(0);
}

// The mask has one bit per array. Going from 7 (arrays 0, 1 and 2) to 5 (arrays 0 and 2) changes
// only bit 1, so a single disable call for index 1 is expected.
TEST_F(GLStateCacheTest, EnableVertexAttribsTouchesOnlyChangedArrays) {
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GLRecorder recorder;
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_TEX_COORD);
    ASSERT_EQ(recorder.names(), (Names{"glDisableVertexAttribArray"}));
    EXPECT_EQ(recorder.calls()[0].args[0], 1);
    recorder.clear();
    // The same mask as the one just requested, written as a number.
    GL::enableVertexAttribs(5);
    EXPECT_TRUE(recorder.calls().empty());
    GL::enableVertexAttribs(0);
}

// Arrays enabled by raw calls before a reset are not taken as disabled: the next request
// leaves exactly its own arrays enabled, in the default vertex array too when another
// was bound behind the cache's back.
TEST_F(GLStateCacheTest, AfterInvalidateTheNextArraysRequestSetsEveryArray) {
    ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO()) << "the driver offers vertex array objects";
    // Asks GL directly, so the answer does not depend on what the cache believes. It refers to the
    // vertex array object bound at the time.
    auto enabled = [](GLuint index) {
        GLint on = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        return on != 0;
    };
    // The cache now holds that no array is enabled. The raw calls turn on 3 and 2 in the default
    // vertex array, and then another one is bound without the cache knowing.
    GL::enableVertexAttribs(0);
    glEnableVertexAttribArray(3);
    glEnableVertexAttribArray(2);
    GLuint vao = 0;
    glExtensions().genVertexArraysOES(1, &vao);
    glExtensions().bindVertexArrayOES(vao);
    GL::invalidateStateCache();
    // Must go back to vertex array 0 and then set each array explicitly: 0 is turned on, 2 stays
    // on, and 3, which was not asked for, is turned off.
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_TEX_COORD);
    GLint bound = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_TRUE(enabled(0));
    EXPECT_TRUE(enabled(2));
    EXPECT_FALSE(enabled(3));
    GL::enableVertexAttribs(0);
    glExtensions().deleteVertexArraysOES(1, &vao);
}

// The requests after the reset repeat the values already in force. They reach GL only because the
// cache no longer relies on what it remembered.
TEST_F(GLStateCacheTest, InvalidateMakesTheNextRequestsReachGL) {
    GL::useProgram(0);
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GL::bindTexture2D(0);
    GL::invalidateStateCache();
    GLRecorder recorder;
    GL::useProgram(0);
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GL::bindTexture2D(0);
    // The active unit is still known, so no glActiveTexture.
    EXPECT_EQ(recorder.names(), (Names{"glUseProgram", "glEnable", "glBlendFunc", "glBindTexture"}));
}

TEST_F(GLStateCacheTest, BindVAOReachesGLOnlyWithSupport) {
    ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO()) << "the driver offers vertex array objects";
    GLuint vao = 0;
    glExtensions().genVertexArraysOES(1, &vao);
    {
        GLRecorder recorder;
        GL::bindVAO(vao);
        GL::bindVAO(vao);
        // Array enables belong to the bound vertex array object, so it is unbound first to keep
        // them out of it. With the repeated bind skipped, that makes two calls: one bind and one
        // unbind.
        GL::enableVertexAttribs(0);  // unbinds it first
        EXPECT_EQ(recorder.count("glBindVertexArrayOES"), 2u);
    }
    glExtensions().deleteVertexArraysOES(1, &vao);

    // A configuration that has not seen the driver knows of no support.
    Configuration::destroyInstance();
    {
        GLRecorder recorder;
        // Without known support the call must do nothing, so it does not matter that this vertex
        // array has already been deleted.
        GL::bindVAO(vao);
        EXPECT_EQ(recorder.count("glBindVertexArrayOES"), 0u);
    }
    // Reads the driver's abilities into the new instance, so that later tests find the support
    // again.
    Configuration::getInstance()->gatherGPUInfo();
}

}  // namespace
}  // namespace stage
