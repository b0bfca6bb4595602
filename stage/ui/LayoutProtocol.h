#pragma once

#include "stage/foundation/Vector.h"
#include "stage/foundation/math/Geometry.h"

namespace stage {
class Node;
}

namespace stage::ui {

class LayoutManager;

// How a layout manager sees the container it arranges.
class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;
    // A new (autoreleased) manager for the container's layout type, or null.
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    // The children, in child order.
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

}  // namespace stage::ui
