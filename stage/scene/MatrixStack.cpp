/*
 * Forwards push, pop, load and translate calls to the Director singleton, which holds the stacks;
 * the stack type is the one piece of state kept here.
 */
#include "stage/scene/MatrixStack.h"

namespace stage {

MATRIX_STACK_TYPE currentActiveStackType = MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW;

void kmGLPushMatrix() { Director::getInstance()->pushMatrix(currentActiveStackType); }

void kmGLPopMatrix() { Director::getInstance()->popMatrix(currentActiveStackType); }

void kmGLLoadMatrix(const Mat4* matrix) {
    // A null matrix leaves the stack as it is.
    if (matrix) Director::getInstance()->loadMatrix(currentActiveStackType, *matrix);
}

void kmGLTranslatef(float x, float y, float z) {
    Mat4 translation;
    Mat4::createTranslation(x, y, z, &translation);
    Director::getInstance()->multiplyMatrix(currentActiveStackType, translation);
}

}  // namespace stage
