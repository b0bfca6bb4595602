#pragma once

#include "stage/3d/RetainingCache.h"

#include <string>

namespace stage {

class Texture2D;

// Textures of models by the model's full path followed by "#", for the life of the
// process. Main thread only.
class Sprite3DMaterialCache {
public:
    static Sprite3DMaterialCache* getInstance();

    Texture2D* getSprite3DMaterial(const std::string& key) const;
    // False when the key is present; else retains (when not null) and stores.
    bool addSprite3DMaterial(const std::string& key, Texture2D* tex);
    // Releases every texture. The program never calls it; tests and benchmarks load cold.
    void removeAll();

private:
    RetainingCache<Texture2D> _materials;
};

}  // namespace stage
