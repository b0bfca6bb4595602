#pragma once

// The legacy matrix calls of drawing code and scripts: each works on the director's stack
// named by currentActiveStackType, which stays the model-view stack.

#include "stage/scene/Director.h"

namespace stage {

extern MATRIX_STACK_TYPE currentActiveStackType;

void kmGLPushMatrix();
void kmGLPopMatrix();
void kmGLLoadMatrix(const Mat4* matrix);
// Multiplies the top by a translation.
void kmGLTranslatef(float x, float y, float z);

}  // namespace stage
