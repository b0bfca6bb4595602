#include "stage/3d/MeshCache.h"

#include "stage/3d/Mesh.h"

namespace stage {

MeshCache* MeshCache::getInstance() {
    static MeshCache* instance = new MeshCache();
    return instance;
}

Mesh* MeshCache::getMesh(const std::string& key) const {
    auto it = _meshes.find(key);
    return it == _meshes.end() ? nullptr : it->second;
}

bool MeshCache::addMesh(const std::string& key, Mesh* mesh) {
    if (_meshes.count(key) != 0) return false;
    if (mesh != nullptr) mesh->retain();
    _meshes.emplace(key, mesh);
    return true;
}

void MeshCache::removeAll() {
    for (auto& entry : _meshes)
        if (entry.second != nullptr) entry.second->release();
    _meshes.clear();
}

}  // namespace stage
