#pragma once

// First slice of the scene-graph node: only the hierarchy and ordering state that the
// event dispatcher reads (children, local and global z order, order of arrival, running).
// Everything here is inline or virtual so that foundation code can use nodes without
// linking the scene library; the full class grows from this one.

#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"

#include <cstdint>

namespace stage {

class Node : public Ref {
public:
    // Every insertion of a child takes the next value; later arrivals compare greater.
    static inline int32_t s_globalOrderOfArrival = 1;

    Node() = default;
    ~Node() override {
        for (Node* child : _children) child->setParent(nullptr);
    }

    virtual void _setLocalZOrder(int z) { _localZOrder = z; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    // Appends the child (retained) with its z order and the next order of arrival.
    // Entering a running parent comes with the life cycle, later.
    virtual void addChild(Node* child) {
        if (child) addChild(child, child->_localZOrder);
    }
    virtual void addChild(Node* child, int localZOrder) {
        if (!child || child->_parent) return;
        if (_children.empty()) _children.reserve(4);
        _children.pushBack(child);
        child->_setLocalZOrder(localZOrder);
        child->setParent(this);
        child->setOrderOfArrival(s_globalOrderOfArrival++);
    }

    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const { return _children.size(); }
    virtual void setParent(Node* parent) { _parent = parent; }
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }

    int getOrderOfArrival() const { return _orderOfArrival; }
    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }

    // On the stage: between onEnter and onExit.
    virtual bool isRunning() const { return _running; }

protected:
    int32_t _localZOrder = 0;
    float _globalZOrder = 0;
    Vector<Node*> _children;  // retained
    Node* _parent = nullptr;       // not retained
    int32_t _orderOfArrival = 0;
    bool _running = false;
};

}  // namespace stage
