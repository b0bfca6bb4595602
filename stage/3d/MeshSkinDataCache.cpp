/*
 * Keeps copies of parsed skeletons in one map; a returned pointer refers to the stored record and
 * survives later insertions, but not removeAll().
 */
#include "stage/3d/MeshSkinDataCache.h"

namespace stage {

MeshSkinDataCache* MeshSkinDataCache::getInstance() {
    static MeshSkinDataCache* instance = new MeshSkinDataCache();
    return instance;
}

const SkinData* MeshSkinDataCache::getMeshSkinData(const std::string& key) const {
    auto it = _skinData.find(key);
    return it == _skinData.end() ? nullptr : &it->second;
}

bool MeshSkinDataCache::addMeshSkinData(const std::string& key, const SkinData& skin) {
    return _skinData.emplace(key, skin).second;
}

}  // namespace stage
