/*
 * Converts between decomposed transforms and 2D matrices. The Mat4 overloads only move six
 * elements and leave the trigonometry to the AffineTransform ones; transformFromParent goes
 * through matrices and back, while nodeConcat and nodeSub work field by field.
 */
#include "stage/editor/armature/TransformHelp.h"

#include <cmath>

namespace editor {

void TransformHelp::nodeToMatrix(const BaseData& node, stage::AffineTransform& matrix) {
    // A plain rotation needs only one sine and cosine, because sin(skewY) is then -sin(skewX);
    // both branches give the same matrix. A skewX of a quarter turn at scale 1 gives a 0, b -1, c
    // 1, d 0.
    if (node.skewX == -node.skewY) {
        const double sine = std::sin(double(node.skewX));
        const double cosine = std::cos(double(node.skewX));
        matrix.a = static_cast<float>(node.scaleX * cosine);
        matrix.b = static_cast<float>(-node.scaleX * sine);
        matrix.c = static_cast<float>(node.scaleY * sine);
        matrix.d = static_cast<float>(node.scaleY * cosine);
    } else {
        matrix.a = static_cast<float>(node.scaleX * std::cos(double(node.skewY)));
        matrix.b = static_cast<float>(node.scaleX * std::sin(double(node.skewY)));
        matrix.c = static_cast<float>(node.scaleY * std::sin(double(node.skewX)));
        matrix.d = static_cast<float>(node.scaleY * std::cos(double(node.skewX)));
    }
    matrix.tx = node.x;
    matrix.ty = node.y;
}

void TransformHelp::nodeToMatrix(const BaseData& node, stage::Mat4& matrix) {
    stage::AffineTransform affine;
    nodeToMatrix(node, affine);
    matrix = stage::Mat4();
    matrix.m[0] = affine.a;
    matrix.m[1] = affine.b;
    matrix.m[4] = affine.c;
    matrix.m[5] = affine.d;
    matrix.m[12] = affine.tx;
    matrix.m[13] = affine.ty;
}

void TransformHelp::matrixToNode(const stage::AffineTransform& matrix, BaseData& node) {
    // The images of the two unit vectors, as the matrix moves them.
    const stage::Vec2 translation(matrix.tx, matrix.ty);
    const stage::Vec2 up = stage::__STPointApplyAffineTransform(stage::Vec2(0, 1), matrix) - translation;
    const stage::Vec2 right = stage::__STPointApplyAffineTransform(stage::Vec2(1, 0), matrix) - translation;
    // The up vector's angle is a quarter turn minus skewX. For skewX 0.5 it is 1.0708; less 1.5708
    // that is -0.5, negated 0.5.
    node.skewX = -(std::atan2(up.y, up.x) - 1.5707964f);
    node.skewY = std::atan2(right.y, right.x);
    // A length is never negative, so mirroring moves into the skew: scaleX -1 at skew 0 comes back
    // as scaleX 1 with skewY half a turn.
    node.scaleX = std::sqrt(matrix.a * matrix.a + matrix.b * matrix.b);
    node.scaleY = std::sqrt(matrix.c * matrix.c + matrix.d * matrix.d);
    node.x = matrix.tx;
    node.y = matrix.ty;
}

void TransformHelp::matrixToNode(const stage::Mat4& matrix, BaseData& node) {
    const stage::AffineTransform affine(matrix.m[0], matrix.m[1], matrix.m[4], matrix.m[5], matrix.m[12],
                                        matrix.m[13]);
    matrixToNode(affine, node);
}

void TransformHelp::transformFromParent(BaseData& node, const BaseData& parent) {
    stage::AffineTransform own;
    stage::AffineTransform parentMatrix;
    nodeToMatrix(node, own);
    nodeToMatrix(parent, parentMatrix);
    // Taking the parent's inverse makes the node relative to the parent: under an unrotated,
    // unscaled parent at x 10, a node at x 15 becomes x 5.
    matrixToNode(stage::AffineTransformConcat(own, stage::AffineTransformInvert(parentMatrix)), node);
}

// Scales are added, not multiplied, so the source's scale acts as an offset: 1 plus 0.5 is 1.5.
// nodeSub reverses this.
void TransformHelp::nodeConcat(BaseData& target, const BaseData& source) {
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

void TransformHelp::nodeSub(BaseData& target, const BaseData& source) {
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

}  // namespace editor
