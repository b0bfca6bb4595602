/*
 * Gives a node a second, separate list of children that the ordinary child functions do not touch,
 * for parts a node wants to keep to itself. Protected children receive the same life cycle events,
 * cascaded colour and opacity, and visits as ordinary ones, by overrides that serve both lists or
 * call the base class and then walk the protected list. Adding and reordering merely mark the list
 * as unsorted; the next visit sorts it before drawing.
 */
#include "stage/scene/ProtectedNode.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/physics/PhysicsBody.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"
#include "stage/scene/Scene.h"

#include <algorithm>
#include <new>

namespace stage {

namespace {

// Calls `fn` on each protected child present when the walk starts, each kept alive for
// its call, so callbacks may change the list freely.
template <class Fn>
void forEachPresent(const Vector<Node*>& children, Fn fn) {
    // The walk covers the copy, so a child that an earlier callback removed is still called, and
    // one added meanwhile is not.
    if (children.empty()) return;
    const Vector<Node*> present = children;
    for (Node* child : present) fn(child);
}

// The product is computed as an int, so it cannot overflow, and the fraction is cut off: 128 under
// 128 gives 64. A parent value of 255 returns the value unchanged.
uint8_t scaled(uint8_t value, uint8_t parent) {
    return static_cast<uint8_t>(value * parent / 255.0);
}

}  // namespace

ProtectedNode* ProtectedNode::create() {
    auto* node = new (std::nothrow) ProtectedNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// A child retained elsewhere outlives this node, so its parent pointer has to be cleared here.
ProtectedNode::~ProtectedNode() { removeAllProtectedChildrenWithCleanup(true); }

void ProtectedNode::addProtectedChild(Node* child) {
    if (child) addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
    if (child) addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag) {
    // A child belongs to one parent; taking it twice would corrupt both lists.
    if (!child || child->getParent()) {
        log("ProtectedNode::addProtectedChild: the child is null or already has a parent");
        return;
    }
    if (_protectedChildren.empty()) _protectedChildren.reserve(4);

    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    child->_setLocalZOrder(localZOrder);

    child->setTag(tag);
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    // The search starts at this node itself and passes over a scene that has no physics world.
    for (Node* node = this; node; node = node->getParent()) {
        auto* scene = dynamic_cast<Scene*>(node);
        if (scene && scene->getPhysicsWorld()) {
            scene->addChildToPhysicsWorld(child);
            break;
        }
    }

    // A child that joins a running node has missed the enter events, so it gets them now; the
    // second one waits if the transition is still in progress. The parent is already set when they
    // arrive.
    if (_running) {
        child->onEnter();
        if (_transitionFinished) child->onEnterTransitionDidFinish();
    }

    cascadeToAddedChild(child);
}

Node* ProtectedNode::getProtectedChildByTag(int tag) {
    for (Node* child : _protectedChildren) {
        if (child && child->getTag() == tag) return child;
    }
    return nullptr;
}

// The parent pointer is cleared last, so the exit and cleanup callbacks can still reach the
// parent. The list is left to the callers, which must also keep the child alive during the call.
void ProtectedNode::detachProtectedChild(Node* child, bool cleanup) {
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (PhysicsBody* body = child->getPhysicsBody()) body->removeFromWorld();
    if (cleanup) child->cleanup();
    child->setParent(nullptr);
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (!child || _protectedChildren.empty()) return;
    // A node that is not in this list is left alone; detaching it would cut it off from its real
    // parent.
    if (_protectedChildren.getIndex(child) == -1) return;

    // The callbacks may change the list: keep the child alive and find it again after.
    child->retain();
    detachProtectedChild(child, cleanup);
    const ssize_t index = _protectedChildren.getIndex(child);
    if (index != -1) _protectedChildren.erase(index);
    child->release();
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    if (Node* child = getProtectedChildByTag(tag)) removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildren() { removeAllProtectedChildrenWithCleanup(true); }

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    forEachPresent(_protectedChildren, [this, cleanup](Node* child) { detachProtectedChild(child, cleanup); });
    // The entries leave the list after the callbacks, so a lookup by tag made during them still
    // finds the children.
    _protectedChildren.clear();
}

// The new arrival number makes the child count as the latest arrival among the nodes numbered so
// far. The list itself stays in its old order until sortAllProtectedChildren runs.
void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    if (!child) return;
    _reorderProtectedChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
    if (!_reorderProtectedChildDirty) return;
    // std::sort does not preserve the order of equal elements, so the order of children with the
    // same z depends entirely on the comparison function.
    std::sort(_protectedChildren.begin(), _protectedChildren.end(), nodeComparisonLess);
    _reorderProtectedChildDirty = false;
}

// When the script side reports the event as handled, both the base class call and the pass over
// the protected children are skipped.
void ProtectedNode::onEnter() {
    if (_scriptType == kScriptTypeJavascript && ScriptEngineManager::sendNodeEventToJSExtended(this, kNodeOnEnter))
        return;
    Node::onEnter();
    forEachPresent(_protectedChildren, [](Node* child) { child->onEnter(); });
}

void ProtectedNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    forEachPresent(_protectedChildren, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void ProtectedNode::onExit() {
    Node::onExit();
    forEachPresent(_protectedChildren, [](Node* child) { child->onExit(); });
}

void ProtectedNode::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    forEachPresent(_protectedChildren, [](Node* child) { child->onExitTransitionDidStart(); });
}

void ProtectedNode::cleanup() {
    Node::cleanup();
    forEachPresent(_protectedChildren, [](Node* child) { child->cleanup(); });
}

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An invisible node skips its whole subtree, both lists included.
    if (!_visible) return;
    holdWhileRecording(renderer, this);

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    // Drawing code that still reads the director's stack sees this node's transform.
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    visitChildrenAndSelf(renderer, flags);

    // Pairs with the push above; a return between the two would leave this node's matrix on the
    // stack for whatever is drawn next.
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// Draws from back to front: ordinary children below zero, protected children below zero, the node
// itself, the remaining protected children, then the remaining ordinary ones. Protected children
// thus stay closest to the node whatever their z: an ordinary child at -1 is drawn before a
// protected one at -5.
void ProtectedNode::visitChildrenAndSelf(Renderer* renderer, uint32_t flags) {
    // Both sorts must come first, because the loops below stop at the first child whose z is not
    // negative.
    sortAllChildren();
    sortAllProtectedChildren();

    ssize_t i = 0;
    ssize_t j = 0;
    for (; i < _children.size(); i++) {
        Node* node = _children.at(i);
        if (node && node->getLocalZOrder() < 0) node->visit(renderer, _modelViewTransform, flags);
        else break;
    }
    for (; j < _protectedChildren.size(); j++) {
        Node* node = _protectedChildren.at(j);
        if (node && node->getLocalZOrder() < 0) node->visit(renderer, _modelViewTransform, flags);
        else break;
    }

    draw(renderer, _modelViewTransform, flags);

    // Both indexes carry on where the first loops stopped, so no child is visited twice.
    for (; j < _protectedChildren.size(); j++) {
        if (Node* node = _protectedChildren.at(j)) node->visit(renderer, _modelViewTransform, flags);
    }
    for (; i < _children.size(); i++) {
        if (Node* node = _children.at(i)) node->visit(renderer, _modelViewTransform, flags);
    }
}

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    noteCascadedOpacity(parentOpacity);
    // Always computed from the node's own opacity, not from the last displayed one, so repeated
    // calls do not darken it step by step.
    _displayedOpacity = scaled(_realOpacity, parentOpacity);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
        for (Node* child : _protectedChildren) child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    noteCascadedColor(parentColor);
    _displayedColor.r = scaled(_realColor.r, parentColor.r);
    _displayedColor.g = scaled(_realColor.g, parentColor.g);
    _displayedColor.b = scaled(_realColor.b, parentColor.b);
    updateColor();
    // With cascading off, the node's own colour still follows the parent but the children are not
    // told.
    if (_cascadeColorEnabled) {
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
        for (Node* child : _protectedChildren) child->updateDisplayedColor(_displayedColor);
    }
}

// White is the neutral parent colour: scaling by 255 leaves a child with its own colour.
void ProtectedNode::disableCascadeColor() {
    for (Node* child : _children) child->updateDisplayedColor(Color3B::WHITE);
    for (Node* child : _protectedChildren) child->updateDisplayedColor(Color3B::WHITE);
}

void ProtectedNode::disableCascadeOpacity() {
    // The node drops its parent's share too, and 255 then acts as the neutral parent value for
    // both lists.
    _displayedOpacity = _realOpacity;
    settleAfterDisablingOpacity();
    for (Node* child : _children) child->updateDisplayedOpacity(255);
    for (Node* child : _protectedChildren) child->updateDisplayedOpacity(255);
}

}  // namespace stage
