#pragma once

#include "stage/foundation/Map.h"

#include <string>

namespace stage {

class Component;
class Node;

// A node's components by name. The node creates it on its first addComponent, owns it,
// and forwards its per-frame update to visit().
class ComponentContainer {
public:
    // What the container needs from its owner node. Node is defined in the scene library,
    // above this one, so that library installs these once at start-up: `retain` and
    // `release` act on the node as a Ref, `unscheduleUpdate` is Node::unscheduleUpdate().
    // A hook left null is skipped.
    struct OwnerHooks {
        void (*retain)(Node* owner) = nullptr;
        void (*release)(Node* owner) = nullptr;
        void (*unscheduleUpdate)(Node* owner) = nullptr;
    };
    static void setOwnerHooks(const OwnerHooks& hooks);
    static const OwnerHooks& getOwnerHooks();

    explicit ComponentContainer(Node* owner);
    // Releases the components without calling their onExit().
    virtual ~ComponentContainer();

    // Null when there is no component of that name.
    virtual Component* get(const std::string& name) const;
    // False (and nothing changes) when a component of the same name is held already.
    // Otherwise the component is retained, owned by the node and gets onEnter().
    virtual bool add(Component* com);
    // False when there is no such component; otherwise onExit(), owner cleared, released.
    virtual bool remove(const std::string& name);
    // Removes every component, then unschedules the owner's per-frame update.
    virtual void removeAll();
    // Calls update(delta) on every component, in no particular order.
    virtual void visit(float delta);

    bool isEmpty() const;
    Node* getOwner() const { return _owner; }

private:
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    // Created on the first add.
    Map<std::string, Component*>* _components = nullptr;
    Node* _owner;
};

}  // namespace stage
