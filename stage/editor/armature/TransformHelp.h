#pragma once

#include "stage/editor/armature/BaseData.h"
#include "stage/foundation/math/AffineTransform.h"
#include "stage/foundation/math/Mat4.h"

namespace editor {

// Conversions between the decomposed transform of a BaseData (position, skews in
// radians, scales) and a matrix, and sums of decomposed transforms. Pure functions: the
// armature loader thread calls them too.
class TransformHelp {
public:
    static void nodeToMatrix(const BaseData& node, stage::AffineTransform& matrix);
    // The identity with a, b, c, d, tx, ty in m[0], m[1], m[4], m[5], m[12], m[13].
    static void nodeToMatrix(const BaseData& node, stage::Mat4& matrix);
    // Sets the position, skews and scales; the other fields are left alone.
    static void matrixToNode(const stage::AffineTransform& matrix, BaseData& node);
    static void matrixToNode(const stage::Mat4& matrix, BaseData& node);
    // Re-expresses `node`, given in the frame of `parent`, in the frame that holds it.
    static void transformFromParent(BaseData& node, const BaseData& parent);
    // Adds (subtracts) the source's position, skews and scales to (from) the target's.
    static void nodeConcat(BaseData& target, const BaseData& source);
    static void nodeSub(BaseData& target, const BaseData& source);
};

}  // namespace editor
