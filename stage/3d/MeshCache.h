#pragma once

#include "stage/3d/RetainingCache.h"

#include <string>

namespace stage {

class Mesh;

// Meshes by the model's full path followed by "#", shared by every sprite of a model for
// the life of the process. Main thread only.
class MeshCache {
public:
    static MeshCache* getInstance();

    Mesh* getMesh(const std::string& key) const;
    // False (nothing changes) when the key is present; else retains and stores.
    bool addMesh(const std::string& key, Mesh* mesh);
    // Releases every mesh. The program never calls it; tests and benchmarks load cold.
    void removeAll();

private:
    RetainingCache<Mesh> _meshes;
};

}  // namespace stage
