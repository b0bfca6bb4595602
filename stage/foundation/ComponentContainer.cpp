#include "stage/foundation/ComponentContainer.h"

#include "stage/foundation/Component.h"

#include <utility>
#include <vector>

namespace stage {

namespace {

ComponentContainer::OwnerHooks s_ownerHooks;

// The components held at one moment, each retained until the snapshot goes away, so
// that callbacks may add, remove or clear while the container walks them.
class Snapshot {
public:
    explicit Snapshot(const Map<std::string, Component*>& map) {
        _items.reserve(map.size());
        for (const auto& kv : map) {
            kv.second->retain();
            _items.push_back(kv);
        }
    }
    ~Snapshot() {
        for (auto& item : _items) item.second->release();
    }
    // (name held under, component)
    const std::vector<std::pair<std::string, Component*>>& items() const { return _items; }

private:
    std::vector<std::pair<std::string, Component*>> _items;
};

}  // namespace

void ComponentContainer::setOwnerHooks(const OwnerHooks& hooks) { s_ownerHooks = hooks; }

const ComponentContainer::OwnerHooks& ComponentContainer::getOwnerHooks() { return s_ownerHooks; }

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) {}

ComponentContainer::~ComponentContainer() {
    if (!_components) return;
    auto* components = _components;
    _components = nullptr;
    // A component that outlives the container must not point at the departing node.
    for (auto& kv : *components)
        if (kv.second->getOwner() == _owner) kv.second->setOwner(nullptr);
    delete components;
}

Component* ComponentContainer::get(const std::string& name) const {
    if (!_components) return nullptr;
    return _components->at(name);
}

bool ComponentContainer::add(Component* com) {
    if (!com) return false;
    if (!_components) _components = new Map<std::string, Component*>();
    if (_components->at(com->getName())) return false;
    com->setOwner(_owner);
    _components->insert(com->getName(), com);
    com->onEnter();
    return true;
}

bool ComponentContainer::remove(const std::string& name) {
    Component* com = get(name);
    if (!com) return false;
    // Held across onExit(), which may itself change the container.
    com->retain();
    com->onExit();
    com->setOwner(nullptr);
    if (_components) {
        if (_components->at(name) == com) _components->erase(name);
    }
    com->release();
    return true;
}

void ComponentContainer::removeAll() {
    if (!_components) return;
    {
        Snapshot held(*_components);
        for (const auto& item : held.items()) {
            item.second->onExit();
            item.second->setOwner(nullptr);
        }
        auto* components = _components;
        _components = nullptr;
        delete components;
    }
    if (_owner && s_ownerHooks.unscheduleUpdate) s_ownerHooks.unscheduleUpdate(_owner);
}

void ComponentContainer::visit(float delta) {
    if (!_components) return;
    Node* owner = _owner;
    if (owner && s_ownerHooks.retain) s_ownerHooks.retain(owner);
    {
        Snapshot held(*_components);
        for (const auto& item : held.items()) {
            // Skip what an earlier update removed from the container.
            if (!_components) break;
            if (_components->at(item.first) == item.second) item.second->update(delta);
        }
    }
    if (owner && s_ownerHooks.release) s_ownerHooks.release(owner);
}

bool ComponentContainer::isEmpty() const { return !_components || _components->empty(); }

}  // namespace stage
