#pragma once

#include "stage/foundation/stArray.h"
#include "stage/scene/Node.h"

#include <string>

namespace stage {

// Moves each child by a share of its own movement: children registered with a ratio and
// an offset are placed again from the node's absolute position (its own position plus
// its ancestors', nothing else) just before a visit in which that position changed, so
// that layers at different depths scroll at different speeds.
class ParallaxNode : public Node {
public:
    // Autoreleased.
    static ParallaxNode* create();

    ParallaxNode();
    ~ParallaxNode() override;

    // Adds `child` (keeping its tag and name) placed at `offset` plus (ratio - 1) times the
    // absolute position. A null child is refused with a log line.
    virtual void addChild(Node* child, int localZOrder, const Vec2& ratio, const Vec2& offset);
    using Node::addChild;
    // Do nothing: a parallax child needs a ratio and an offset (Node's one- and
    // two-argument forms end here too).
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // The node's position plus every ancestor's position.
    Vec2 absolutePosition() const;

    stArray* getParallaxArray() const { return _parallaxArray; }

protected:
    // Places every registered child for the absolute position `p`.
    void placeChildren(const Vec2& p);

    Vec2 _lastPosition{-100, -100};
    stArray* _parallaxArray = nullptr;  // one PointObject per child, retained
};

}  // namespace stage
