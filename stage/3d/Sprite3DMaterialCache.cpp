#include "stage/3d/Sprite3DMaterialCache.h"

#include "stage/renderer/Texture2D.h"

namespace stage {

Sprite3DMaterialCache* Sprite3DMaterialCache::getInstance() {
    static Sprite3DMaterialCache* instance = new Sprite3DMaterialCache();
    return instance;
}

Texture2D* Sprite3DMaterialCache::getSprite3DMaterial(const std::string& key) const {
    auto it = _materials.find(key);
    return it == _materials.end() ? nullptr : it->second;
}

bool Sprite3DMaterialCache::addSprite3DMaterial(const std::string& key, Texture2D* tex) {
    if (_materials.count(key) != 0) return false;
    if (tex != nullptr) tex->retain();
    _materials.emplace(key, tex);
    return true;
}

void Sprite3DMaterialCache::removeAll() {
    for (auto& entry : _materials)
        if (entry.second != nullptr) entry.second->release();
    _materials.clear();
}

}  // namespace stage
