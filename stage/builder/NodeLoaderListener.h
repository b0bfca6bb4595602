#pragma once

namespace stage {
class Node;
}

namespace builder {

class NodeLoader;

// Told about every node once its record, children included, has been read.
class NodeLoaderListener {
public:
    virtual ~NodeLoaderListener() = default;
    virtual void nodeLoaded(stage::Node* node, NodeLoader* nodeLoader) = 0;
};

}  // namespace builder
