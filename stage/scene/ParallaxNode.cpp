/*
 * Keeps two records of its children in step: the base class's child list, which owns the drawing
 * order, and the parallax array, which remembers how far each registered child follows the node.
 * Adding places the child at once; later visits compare the absolute position with the last one
 * seen and place the registered children again when it differs. Removal has to go through both
 * records.
 */
#include "stage/scene/ParallaxNode.h"

#include "stage/foundation/Log.h"
#include "stage/scene/PointObject.h"

#include <new>

namespace stage {

namespace {

// The result is relative to the node, so the node's own movement is subtracted first. With ratio
// 0.5, offset 10 and p 100 on one axis it gives 50 - 100 + 10 = -40, which appears at 100 - 40 =
// 60.
Vec2 placed(const PointObject* point, const Vec2& p) {
    const Vec2& ratio = point->getRatio();
    const Vec2& offset = point->getOffset();
    return Vec2(p.x * ratio.x - p.x + offset.x, p.y * ratio.y - p.y + offset.y);
}

}  // namespace

ParallaxNode* ParallaxNode::create() {
    auto* node = new (std::nothrow) ParallaxNode();
    if (node != nullptr) node->autorelease();
    return node;
}

ParallaxNode::ParallaxNode() : _parallaxArray(stArrayNew(5)) {}

ParallaxNode::~ParallaxNode() {
    stArrayFree(_parallaxArray);
}

void ParallaxNode::addChild(Node* child, int localZOrder, const Vec2& ratio, const Vec2& offset) {
    if (child == nullptr) {
        log("ParallaxNode: a null child is not added");
        return;
    }
    PointObject* point = PointObject::create(ratio, offset);
    point->setChild(child);
    stArrayAppendObjectWithResize(_parallaxArray, point);
    child->setPosition(placed(point, absolutePosition()));
    // The qualified call bypasses this class's own overrides, which do nothing.
    Node::addChild(child, localZOrder, child->getName());
}

void ParallaxNode::addChild(Node*, int, int) {}

void ParallaxNode::addChild(Node*, int, const std::string&) {}

void ParallaxNode::removeChild(Node* child, bool cleanup) {
    for (int64_t i = 0; i < _parallaxArray->count; ++i) {
        if (static_cast<PointObject*>(_parallaxArray->items[i])->getChild() == child) {
            // The entry holds an unretained pointer, so it goes before the base class lets go of
            // the child.
            stArrayRemoveObjectAtIndex(_parallaxArray, i, true);
            break;
        }
    }
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    stArrayRemoveAllObjects(_parallaxArray);
    Node::removeAllChildrenWithCleanup(cleanup);
}

Vec2 ParallaxNode::absolutePosition() const {
    Vec2 position = _position;
    for (const Node* node = getParent(); node != nullptr; node = node->getParent()) position += node->getPosition();
    return position;
}

void ParallaxNode::placeChildren(const Vec2& p) {
    for (int64_t i = 0; i < _parallaxArray->count; ++i) {
        auto* point = static_cast<PointObject*>(_parallaxArray->items[i]);
        point->getChild()->setPosition(placed(point, p));
    }
}

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    const Vec2 p = absolutePosition();
    if (!p.equals(_lastPosition)) {
        // Placing comes before the base visit so that this same frame draws the new positions.
        placeChildren(p);
        _lastPosition = p;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

}  // namespace stage
