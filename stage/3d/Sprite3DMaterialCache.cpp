/*
 * Keeps model textures in one process-wide retaining cache, to which each lookup, addition and
 * removal is passed straight on.
 */
#include "stage/3d/Sprite3DMaterialCache.h"

#include "stage/renderer/Texture2D.h"

namespace stage {

Sprite3DMaterialCache* Sprite3DMaterialCache::getInstance() {
    // Built on the first call; no code here deletes it.
    static Sprite3DMaterialCache* instance = new Sprite3DMaterialCache();
    return instance;
}

Texture2D* Sprite3DMaterialCache::getSprite3DMaterial(const std::string& key) const { return _materials.get(key); }

bool Sprite3DMaterialCache::addSprite3DMaterial(const std::string& key, Texture2D* tex) {
    return _materials.add(key, tex);
}

void Sprite3DMaterialCache::removeAll() { _materials.removeAll(); }

}  // namespace stage
