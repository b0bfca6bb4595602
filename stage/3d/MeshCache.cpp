/*
 * Forwards lookup, insertion and clearing to one RetainingCache, inside an instance created on
 * first use and not deleted.
 */
#include "stage/3d/MeshCache.h"

#include "stage/3d/Mesh.h"

namespace stage {

MeshCache* MeshCache::getInstance() {
    static MeshCache* instance = new MeshCache();
    return instance;
}

Mesh* MeshCache::getMesh(const std::string& key) const { return _meshes.get(key); }

bool MeshCache::addMesh(const std::string& key, Mesh* mesh) { return _meshes.add(key, mesh); }

void MeshCache::removeAll() { _meshes.removeAll(); }

}  // namespace stage
