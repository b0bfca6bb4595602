#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace stage {

// Attribute flag sets for GL::enableVertexAttribs: bit i stands for attribute index i.
enum {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

// The GL state cache. All engine drawing changes the current program, blend function,
// bound textures, enabled attribute arrays and bound vertex array through these, and each
// skips the GL call when the state already holds the value. Code that changes the same
// state with raw GL calls must call invalidateStateCache afterwards (the attribute arrays
// and vertex array binding are then unknown too). Main thread only,
// with the GL context current. Texture units 0 to 15.
namespace GL {

constexpr int MAX_TEXTURE_UNITS = 16;

void invalidateStateCache();

// A cache entry holding this is unknown: the next call for that state reaches GL.
constexpr GLuint UNKNOWN_STATE = 0xFFFFFFFFu;

// What the cache believes, for code that puts back the GL state it found (GLStateKeeper):
// restoring a snapshot that agrees with the real state keeps the two in step.
struct StateSnapshot {
    GLuint program;
    GLenum blendSource;
    GLenum blendDestination;
    GLenum activeTexture;
    GLuint boundTextures[MAX_TEXTURE_UNITS];
    uint32_t attributeFlags;
    GLuint vao;
};
StateSnapshot snapshotStateCache();
void restoreStateCache(const StateSnapshot& snapshot);
// Forgets the program, blending, active unit and textures (the next calls reach GL) and
// takes the attribute arrays as disabled and no vertex array bound: the caller makes that
// true. The matrices stay as they are.
void forgetStateCache();
void deleteProgram(GLuint program);
void useProgram(GLuint program);
void setProjectionMatrixDirty();
// The pair GL_ONE, GL_ZERO turns blending off; any other pair turns it on.
void blendFunc(GLenum sfactor, GLenum dfactor);
void bindTexture2D(GLuint textureId);
void bindTexture2DN(GLuint textureUnit, GLuint textureId);
void deleteTexture(GLuint textureId);
// Bit i of flags enables attribute array i; unbinds any vertex array object first.
void enableVertexAttribs(uint32_t flags);
// Only with vertex array object support (Configuration::supportsShareableVAO).
void bindVAO(GLuint vaoId);

}  // namespace GL

}  // namespace stage
