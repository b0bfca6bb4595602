/*
 * Copies GL's stencil settings and depth write mask into a struct and writes the stencil part
 * back. A caller runs read before changing any of them, because restoreStencil writes whatever the
 * fields hold, defaults included. drawFullScreenQuad uses none of the fields.
 */
#include "stage/scene/StencilState.h"

#include "stage/renderer/DrawPrimitives.h"
#include "stage/scene/Director.h"

namespace stage {

void StencilState::read() {
    glGetBooleanv(GL_STENCIL_TEST, &enabled);
    // GL returns integers as GLint, so unsigned fields go through this variable; a mask read as -1
    // casts back to all bits set.
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    writeMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    func = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_REF, &ref);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    valueMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    fail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    depthFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    depthPass = static_cast<GLenum>(value);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);
}

void StencilState::restoreStencil() const {
    glStencilFunc(func, ref, valueMask);
    glStencilOp(fail, depthFail, depthPass);
    glStencilMask(writeMask);
    // The test is only ever switched off here; if it was on before, the caller must have left it
    // on.
    if (!enabled) glDisable(GL_STENCIL_TEST);
}

void StencilState::drawFullScreenQuad() {
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    // With both matrices at identity, corners -1 and 1 are the clip-space edges.
    DrawPrimitives::drawSolidRect(Vec2(-1, -1), Vec2(1, 1), Color4F(1, 1, 1, 1));
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

}  // namespace stage
