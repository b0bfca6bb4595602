/*
 * Mirrors part of the GL context in one static record, s_state, so that asking for a value already
 * in place costs no GL call. The setters compare a request with the record and pass on what
 * differs. An entry of kNone matches no real value, so the next request for it goes through.
 * Snapshot, restore and forget work on the record alone and issue no GL calls, so their callers
 * have to make GL agree with it.
 */
#include "stage/renderer/GLStateCache.h"

#include "stage/foundation/Configuration.h"
#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/GLExtensions.h"

namespace stage::GL {

namespace {

constexpr GLuint kNone = UNKNOWN_STATE;

struct State {
    GLuint currentProgram = kNone;
    GLenum blendSource = kNone;
    GLenum blendDestination = kNone;
    GLenum activeTexture = kNone;
    GLuint boundTextures[MAX_TEXTURE_UNITS];
    uint32_t attributeFlags = 0;
    // False when GL may hold other arrays enabled than attributeFlags says: the next
    // enableVertexAttribs then sets every array.
    bool attributesKnown = true;
    GLuint vao = 0;

    // Zero would not do as the starting value: it is the real name for "no texture", so a first
    // request to bind 0 would be skipped.
    State() {
        for (GLuint& t : boundTextures) t = kNone;
    }
};

State s_state;

}  // namespace

void invalidateStateCache() {
    getDirectorLink().resetMatrixStack();
    // Read first because forgetStateCache wipes it. Raw GL code that ends with
    // invalidateStateCache therefore has to leave the active unit as the record has it.
    const GLenum active = s_state.activeTexture;  // stays known here
    forgetStateCache();
    s_state.activeTexture = active;
    // Raw GL calls may have left arrays enabled (pointing into buffers since deleted) or a
    // vertex array bound: both reach GL again on the next request.
    s_state.attributesKnown = false;
    s_state.vao = kNone;
}

void forgetStateCache() {
    s_state.attributeFlags = 0;
    s_state.attributesKnown = true;
    s_state.vao = 0;
    s_state.currentProgram = kNone;
    s_state.blendSource = kNone;
    s_state.blendDestination = kNone;
    s_state.activeTexture = kNone;
    for (GLuint& t : s_state.boundTextures) t = kNone;
}

StateSnapshot snapshotStateCache() {
    StateSnapshot snapshot{};
    snapshot.program = s_state.currentProgram;
    snapshot.blendSource = s_state.blendSource;
    snapshot.blendDestination = s_state.blendDestination;
    snapshot.activeTexture = s_state.activeTexture;
    for (int i = 0; i < MAX_TEXTURE_UNITS; ++i) snapshot.boundTextures[i] = s_state.boundTextures[i];
    snapshot.attributeFlags = s_state.attributeFlags;
    snapshot.vao = s_state.vao;
    return snapshot;
}

void restoreStateCache(const StateSnapshot& snapshot) {
    s_state.currentProgram = snapshot.program;
    s_state.blendSource = snapshot.blendSource;
    s_state.blendDestination = snapshot.blendDestination;
    s_state.activeTexture = snapshot.activeTexture;
    for (int i = 0; i < MAX_TEXTURE_UNITS; ++i) s_state.boundTextures[i] = snapshot.boundTextures[i];
    s_state.attributeFlags = snapshot.attributeFlags;
    // A snapshot carries no attributesKnown, so restoring one declares that GL really has the
    // arrays of its attributeFlags enabled.
    s_state.attributesKnown = true;
    s_state.vao = snapshot.vao;
}

void deleteProgram(GLuint program) {
    // GL may give a deleted name to a later program; with the old entry kept, useProgram would
    // take that program for current and skip the call.
    if (program == s_state.currentProgram) s_state.currentProgram = kNone;
    glDeleteProgram(program);
}

void useProgram(GLuint program) {
    if (program == s_state.currentProgram) return;
    s_state.currentProgram = program;
    glUseProgram(program);
}

void setProjectionMatrixDirty() {}

void blendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor == s_state.blendSource && dfactor == s_state.blendDestination) return;
    s_state.blendSource = sfactor;
    s_state.blendDestination = dfactor;
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        // The factors are not sent while blending is off. A later pair differs from the recorded
        // GL_ONE, GL_ZERO, so it enables blending and sends both.
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void bindTexture2D(GLuint textureId) {
    bindTexture2DN(0, textureId);
}

void bindTexture2DN(GLuint textureUnit, GLuint textureId) {
    if (textureUnit >= MAX_TEXTURE_UNITS) return;
    // Returning here leaves the active unit alone, so a caller can't count on textureUnit being
    // active afterwards.
    if (s_state.boundTextures[textureUnit] == textureId) return;
    s_state.boundTextures[textureUnit] = textureId;
    const GLenum unit = GL_TEXTURE0 + textureUnit;
    if (s_state.activeTexture != unit) {
        s_state.activeTexture = unit;
        glActiveTexture(unit);
    }
    glBindTexture(GL_TEXTURE_2D, textureId);
}

void deleteTexture(GLuint textureId) {
    for (GLuint& t : s_state.boundTextures)
        if (t == textureId) t = kNone;
    glDeleteTextures(1, &textureId);
}

void enableVertexAttribs(uint32_t flags) {
    // Array enables belong to the bound vertex array object, so the flags are compared and changed
    // with object 0 bound.
    bindVAO(0);
    for (int i = 0; i < 16; ++i) {
        const uint32_t bit = 1u << i;
        const bool wanted = (flags & bit) != 0;
        const bool enabled = (s_state.attributeFlags & bit) != 0;
        // With recorded flags 0b011 and wanted flags 0b101, array 0 is skipped, array 1 disabled
        // and array 2 enabled. With attributesKnown false, all 16 arrays are set.
        if (wanted == enabled && s_state.attributesKnown) continue;
        if (wanted)
            glEnableVertexAttribArray(static_cast<GLuint>(i));
        else
            glDisableVertexAttribArray(static_cast<GLuint>(i));
    }
    s_state.attributeFlags = flags;
    s_state.attributesKnown = true;
}

void bindVAO(GLuint vaoId) {
    if (!Configuration::getInstance()->supportsShareableVAO() || s_state.vao == vaoId) return;
    const GLExtensions& ext = glExtensions();
    // Returns before vao is recorded, so the record does not claim a binding that was never made.
    if (ext.bindVertexArrayOES == nullptr) return;
    s_state.vao = vaoId;
    ext.bindVertexArrayOES(vaoId);
}

}  // namespace stage::GL
