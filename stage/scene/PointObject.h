#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/math/Vec2.h"

namespace stage {

class Node;

// What a parallax node knows of one child: the share of the node's movement the child
// follows (per axis) and where it sits while the node's absolute position is (0, 0).
class PointObject : public Ref {
public:
    // No child yet; autoreleased.
    static PointObject* create(const Vec2& ratio, const Vec2& offset);

    bool initWithPoint(const Vec2& ratio, const Vec2& offset);

    const Vec2& getRatio() const { return _ratio; }
    void setRatio(const Vec2& ratio) { _ratio = ratio; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    // Not retained: the parallax node's children hold it.
    Node* getChild() const { return _child; }
    void setChild(Node* child) { _child = child; }

private:
    Vec2 _ratio;
    Vec2 _offset;
    Node* _child = nullptr;
};

}  // namespace stage
