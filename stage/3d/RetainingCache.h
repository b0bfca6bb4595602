#pragma once

#include <string>
#include <unordered_map>

namespace stage {

// Reference-counted objects by key: adding retains (a key already present keeps its
// first object), removing all releases. The 3D caches are built on it.
template <class T>
class RetainingCache {
public:
    T* get(const std::string& key) const {
        auto it = _objects.find(key);
        return it == _objects.end() ? nullptr : it->second;
    }
    bool add(const std::string& key, T* object) {
        if (_objects.count(key) != 0) return false;
        if (object != nullptr) object->retain();
        _objects.emplace(key, object);
        return true;
    }
    void removeAll() {
        for (auto& entry : _objects)
            if (entry.second != nullptr) entry.second->release();
        _objects.clear();
    }

private:
    std::unordered_map<std::string, T*> _objects;
};

}  // namespace stage
