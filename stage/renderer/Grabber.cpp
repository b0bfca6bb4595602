/*
 * Owns a framebuffer object, attaches a texture to it in grab, and brackets drawing into that
 * texture with beforeRender and afterRender.
 */
#include "stage/renderer/Grabber.h"

#include "stage/renderer/Texture2D.h"

namespace stage {

Grabber::Grabber() { glGenFramebuffers(1, &_FBO); }

Grabber::~Grabber() { glDeleteFramebuffers(1, &_FBO); }

void Grabber::grab(Texture2D* texture) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    // A null texture attaches name 0, which detaches whatever was there.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture ? texture->getName() : 0, 0);
    // Completeness is not acted upon: a texture the driver refuses just stays blank.
    (void)glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
}

void Grabber::beforeRender(Texture2D*) {
    // One _oldFBO serves both grab and this pair, so neither a grab nor a second beforeRender may
    // come before the matching afterRender: the saved framebuffer would be overwritten.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, _oldClearColor);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Grabber::afterRender(Texture2D*) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    glClearColor(_oldClearColor[0], _oldClearColor[1], _oldClearColor[2], _oldClearColor[3]);
}

}  // namespace stage
