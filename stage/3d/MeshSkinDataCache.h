#pragma once

#include "stage/3d/Bundle3DData.h"

#include <string>
#include <unordered_map>

namespace stage {

// Parsed skeletons by the model's full path + "#" + skin name, for the life of the
// process. Main thread only.
class MeshSkinDataCache {
public:
    static MeshSkinDataCache* getInstance();

    const SkinData* getMeshSkinData(const std::string& key) const;
    // False (nothing changes) when the key is present.
    bool addMeshSkinData(const std::string& key, const SkinData& skin);
    // Forgets every skeleton. The program never calls it; tests and benchmarks load cold.
    void removeAll() { _skinData.clear(); }

private:
    std::unordered_map<std::string, SkinData> _skinData;
};

}  // namespace stage
