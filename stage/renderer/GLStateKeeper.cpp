/*
 * Reads GL state directly in the constructor and writes it back in the destructor, so a block of
 * drawing can run between the two. The constructor also prepares the cache contents to put back:
 * keepCacheInStep compares the cache with what was read and marks the differing entries unknown.
 * Only then are the vertex arrays reset and the live cache emptied for the drawing inside. The
 * destructor sets GL first and the cache last.
 */
#include "stage/renderer/GLStateKeeper.h"

#include "stage/renderer/GLExtensions.h"

#include <GLES2/gl2ext.h>

#include <algorithm>

namespace stage {

namespace {

bool vertexArraysAvailable() {
    return glExtensions().bindVertexArrayOES != nullptr;
}

}  // namespace

GLStateKeeper::GLStateKeeper() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &_program);
    _blend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC_RGB, &_blendSourceRGB);
    glGetIntegerv(GL_BLEND_DST_RGB, &_blendDestinationRGB);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &_blendSourceAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &_blendDestinationAlpha);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &_activeTexture);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &_textureActive);
    // GL_TEXTURE_BINDING_2D answers for the active unit only, so unit 0 is selected for its query
    // and the found unit selected again.
    if (_activeTexture != GL_TEXTURE0) {
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &_textureUnit0);
        glActiveTexture(static_cast<GLenum>(_activeTexture));
    } else {
        _textureUnit0 = _textureActive;
    }
    // The vertex array holds the element buffer and the attribute arrays: those are read
    // (and later put back) with it bound.
    _hasVao = vertexArraysAvailable();
    if (_hasVao) glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &_vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &_arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &_elementBuffer);
    glGetFloatv(GL_LINE_WIDTH, &_lineWidth);
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    // The upper bound keeps the index inside _attributes and the 1u << i flags within 16 bits: a
    // driver reporting 32 gives 16, one reporting 8 gives 8.
    _attributeCount = std::clamp(attributes, 0, kKeptAttributes);
    for (int i = 0; i < _attributeCount; ++i) _attributes[i].read(static_cast<GLuint>(i));
    // Needs all the values read above, and has to run before forgetStateCache wipes the cache it
    // takes its snapshot from.
    keepCacheInStep();
    // The cache may not match what the GL state holds now (nothing says the renderer set
    // it): the drawing inside starts from a known state.
    if (_hasVao) glExtensions().bindVertexArrayOES(0);
    // Makes true what forgetStateCache assumes next: no array enabled and no vertex array bound.
    for (int i = 0; i < _attributeCount; ++i) glDisableVertexAttribArray(static_cast<GLuint>(i));
    GL::forgetStateCache();
}

void GLStateKeeper::keepCacheInStep() {
    _cache = GL::snapshotStateCache();
    // If the cache says 5 while GL has 7, keeping the 5 would make a later useProgram(5) skip its
    // call and draw with 7.
    if (_cache.program != static_cast<GLuint>(_program)) _cache.program = GL::UNKNOWN_STATE;
    // The cache holds one factor pair for colour and alpha together, so separate pairs in GL can't
    // be expressed and count as disagreement. With blending off, it agrees only when it holds
    // GL_ONE, GL_ZERO.
    const bool pairsAgree = _blendSourceRGB == _blendSourceAlpha && _blendDestinationRGB == _blendDestinationAlpha;
    const bool cachedOff = _cache.blendSource == GL_ONE && _cache.blendDestination == GL_ZERO;
    const bool blendAgrees =
        _blend ? pairsAgree && !cachedOff && _cache.blendSource == static_cast<GLenum>(_blendSourceRGB) &&
                     _cache.blendDestination == static_cast<GLenum>(_blendDestinationRGB)
               : cachedOff;
    if (!blendAgrees) _cache.blendSource = _cache.blendDestination = GL::UNKNOWN_STATE;
    if (_cache.activeTexture != static_cast<GLenum>(_activeTexture)) _cache.activeTexture = GL::UNKNOWN_STATE;
    if (_cache.boundTextures[0] != static_cast<GLuint>(_textureUnit0)) _cache.boundTextures[0] = GL::UNKNOWN_STATE;
    // Unit 0 was compared above, and a unit past the cache's 16 has no entry. The other units were
    // not read, so their entries stay as cached.
    const GLint unit = _activeTexture - GL_TEXTURE0;
    if (unit > 0 && unit < GL::MAX_TEXTURE_UNITS && _cache.boundTextures[unit] != static_cast<GLuint>(_textureActive))
        _cache.boundTextures[unit] = GL::UNKNOWN_STATE;
    _cache.attributeFlags = 0;
    for (int i = 0; i < _attributeCount; ++i)
        if (_attributes[i].enabled) _cache.attributeFlags |= 1u << i;
    if (_hasVao) _cache.vao = static_cast<GLuint>(_vao);
}

GLStateKeeper::~GLStateKeeper() {
    glUseProgram(static_cast<GLuint>(_program));
    if (_blend)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    // Sent even with blending off, because GL keeps the factors separately from the enable switch.
    glBlendFuncSeparate(static_cast<GLenum>(_blendSourceRGB), static_cast<GLenum>(_blendDestinationRGB),
                        static_cast<GLenum>(_blendSourceAlpha), static_cast<GLenum>(_blendDestinationAlpha));
    // The found unit comes second so that it ends up active; when it is unit 0, the same texture
    // is bound twice.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(_textureUnit0));
    glActiveTexture(static_cast<GLenum>(_activeTexture));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(_textureActive));
    // The arrays and the element buffer binding are stored in the vertex array object, so it has
    // to be bound before either is put back.
    if (_hasVao) glExtensions().bindVertexArrayOES(static_cast<GLuint>(_vao));
    for (int i = 0; i < _attributeCount; ++i) _attributes[i].restore(static_cast<GLuint>(i));
    // Comes after the arrays: setting an attribute pointer uses whatever buffer is bound here at
    // that moment.
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(_arrayBuffer));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(_elementBuffer));
    glLineWidth(_lineWidth);
    GL::restoreStateCache(_cache);
}

}  // namespace stage
