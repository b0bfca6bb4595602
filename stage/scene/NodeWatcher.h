#pragma once

namespace stage {

class Node;

// Something that refers to nodes without holding them (a document's animation manager):
// each node it watches tells it when the node is destroyed, so that it forgets the node
// rather than touch freed memory. A watcher stops watching the nodes still alive before it
// goes (Node::removeWatcher).
class NodeWatcher {
public:
    // Called once, from the node's destructor: the node is no longer a node of its own
    // class, and nothing may be called on it.
    virtual void nodeDestroyed(Node* node) = 0;

protected:
    ~NodeWatcher() = default;
};

}  // namespace stage
